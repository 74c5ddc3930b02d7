// The temporary files beside the output, under names of the tool's own, and
// the removal of those that killed runs left.
#include <windows.h>

#include <random>

#include "platform/output/output_file.h"
#include "platform/output/win32/output_names_win32.h"
#include "platform/text/error_text.h"
#include "platform/text/messages.h"
#include "platform/text/win32/wide_text.h"

namespace {

constexpr size_t RANDOM_DIGITS = 8;

bool hex_digit(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

}  // namespace

bool is_temporary_name_of(const std::wstring& candidate, const std::string& name) {
    std::wstring start = wide_from_utf8(temporary_name(name, 0));
    start.resize(start.size() - RANDOM_DIGITS);
    if (candidate.size() != start.size() + RANDOM_DIGITS) return false;
    const int length = static_cast<int>(start.size());
    if (CompareStringOrdinal(candidate.data(), length, start.data(), length, TRUE) != CSTR_EQUAL)
        return false;
    for (size_t i = start.size(); i < candidate.size(); ++i) {
        if (!hex_digit(candidate[i])) return false;
    }
    return true;
}

void OutputFile::remove_leftovers() {
    const std::wstring pattern = (folder_ / L"*").native();
    const std::string name = utf8_from_wide(name_.native());
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    int count = 0;
    uint64_t bytes = 0;
    // Under the lock no live run writes here: every temporary file of this
    // target is one that a run ended by force (taskkill /F) left.
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        if (!is_temporary_name_of(found.cFileName, name)) continue;
        if (DeleteFileW((folder_ / found.cFileName).c_str())) {
            ++count;
            bytes += (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    note_removed(count, bytes);
}

bool OutputFile::open_temporary(std::string* err) {
    std::random_device seed;
    std::mt19937 random(seed());
    const std::string name = utf8_from_wide(name_.native());
    // CREATE_NEW: a fresh name that no existing file or link can redirect. It
    // is registered for removal before it exists, so that no control event can
    // leave it; it is shared for deletion only, so that the removal works while
    // the file is open.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_name_ = wide_from_utf8(temporary_name(name, static_cast<uint32_t>(random())));
        temp_path_ = folder_ / temp_name_;
        cleanup_ = termination_.add(remove_on_termination, this);
        const HANDLE file = CreateFileW(temp_path_.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            file_ = reinterpret_cast<intptr_t>(file);
            used_ = 0;
            write_error_.clear();
            return true;
        }
        const DWORD error = GetLastError();
        cleanup_.clear();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            temp_path_.clear();
            temp_name_.clear();
            *err = message_text(
                tr("Cannot create a temporary file in {1} for {2}: {3}"),
                {escape_controls(utf8_from_wide(folder_.native())), shown(), error_text(error)});
            return false;
        }
    }
    temp_path_.clear();
    temp_name_.clear();
    *err = message_text(tr("Cannot create {1}: {2}"), {shown(), error_text(ERROR_FILE_EXISTS)});
    return false;
}
