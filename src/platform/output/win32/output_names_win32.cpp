// The temporary files beside the output, under names of the writing
// program's own, and the removal of those that killed runs left.
#include "platform/output/win32/output_names_win32.h"

#include <windows.h>

#include "platform/output/output_target.h"
#include "platform/output/win32/output_win32.h"
#include "platform/text/error_text.h"
#include "platform/text/win32/wide_text.h"

namespace {

bool hex_digit(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

}  // namespace

bool is_temporary_name_of(const std::wstring& candidate, const std::string& name,
                          std::string_view tool) {
    const std::wstring start = wide_from_utf8(temporary_name_start(name, tool));
    if (candidate.size() != start.size() + TEMPORARY_DIGITS) return false;
    const int length = static_cast<int>(start.size());
    if (CompareStringOrdinal(candidate.data(), length, start.data(), length, TRUE) != CSTR_EQUAL)
        return false;
    for (size_t i = start.size(); i < candidate.size(); ++i) {
        if (!hex_digit(candidate[i])) return false;
    }
    return true;
}

void remove_leftovers(SystemFile& file, std::string_view tool, int* count, uint64_t* bytes) {
    const std::wstring pattern = (file.folder / L"*").native();
    const std::string name = utf8_from_wide(file.name.native());
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    // Under the lock no live run writes here: every temporary file of this
    // target is one that a run ended by force (taskkill /F) left.
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        if (!is_temporary_name_of(found.cFileName, name, tool)) continue;
        if (DeleteFileW((file.folder / found.cFileName).c_str())) {
            ++*count;
            *bytes += (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void name_temporary(SystemFile& file, const std::string& name) {
    file.temp_path = name.empty() ? std::filesystem::path() : file.folder / wide_from_utf8(name);
}

Created create_temporary(SystemFile& file, std::string* reason) {
    // CREATE_NEW: a fresh name that no existing file or link can redirect,
    // shared for deletion only, so that the removal on termination works
    // while the file is open.
    file.file = CreateFileW(file.temp_path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.file != INVALID_HANDLE_VALUE) return Created::CREATED;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
        *reason = error_text(ERROR_FILE_EXISTS);
        return Created::TAKEN;
    }
    *reason = error_text(error);
    return Created::FAILED;
}

// From the control handler's thread while the file may still be open: the
// file is shared for deletion, so it goes at once or, at the latest, when the
// process ends.
void remove_on_termination(void* context) {
    DeleteFileW(static_cast<const SystemFile*>(context)->temp_path.c_str());
}

bool remove_temporary(SystemFile& file) {
    if (file.temp_path.empty()) return true;
    return DeleteFileW(file.temp_path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

std::string temporary_path(const SystemFile& file) {
    return utf8_from_wide(file.temp_path.native());
}
