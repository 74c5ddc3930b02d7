#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/output_file.h"
#include "platform/win32/error_text.h"
#include "platform/win32/wide_text.h"

namespace {

constexpr char IS_A_DIRECTORY[] = "Is a directory";

HANDLE handle_of(intptr_t file) {
    return reinterpret_cast<HANDLE>(file);  // NOLINT(performance-no-int-to-ptr)
}

// `path` made absolute, in UTF-16; `path` itself when that fails.
std::wstring full_path(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size) return path;
    full.resize(n);
    return full;
}

// The folder part of an absolute path, with no separator at its end except
// for a drive's root ("C:\").
std::wstring folder_of(const std::wstring& full) {
    const size_t separator = full.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return full;
    std::wstring folder = full.substr(0, separator);
    if (folder.empty() || folder.back() == L':' || folder.find_first_not_of(L"\\/") == folder.npos)
        folder += L'\\';
    return folder;
}

std::string describe(const char* what, const std::string& path, const std::string& reason) {
    return std::string(what) + " " + path + ": " + reason;
}

// The cleanup on termination, from the control handler's thread while the
// file may still be open: the file is shared for deletion, so it goes at once
// or, at the latest, when the process ends.
void delete_path(void* path) {
    DeleteFileW(static_cast<const wchar_t*>(path));
}

}  // namespace

OutputFile::~OutputFile() {
    remove_temporary();
}

bool OutputFile::create(const std::string& path, uint64_t expected_size, std::string* err) {
    remove_temporary();
    path_ = path;
    const std::wstring wide_path = wide_from_utf8(path);
    // What can be known before generating is checked now, not after 131 MB.
    const DWORD attributes = GetFileAttributesW(wide_path.c_str());
    const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
    if (replacing && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *err = describe("Cannot create", path, IS_A_DIRECTORY);
        return false;
    }
    if (!open_temporary(err)) return false;
    absolute_path_ = utf8_from_wide(full_path(wide_path));
    if (replacing) {
        // A read-only file is refused as creating a file over it would be.
        // Replacing also needs the right to write and delete the old file, which
        // no other program may hold open without sharing that.
        DWORD error = ERROR_ACCESS_DENIED;
        if (!(attributes & FILE_ATTRIBUTE_READONLY)) {
            const HANDLE old =
                CreateFileW(wide_path.c_str(), GENERIC_WRITE | DELETE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            error = old == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
            if (old != INVALID_HANDLE_VALUE) CloseHandle(old);
        }
        if (error != ERROR_SUCCESS) {
            *err = describe("Cannot create", path, error_text(error));
            remove_temporary();
            return false;
        }
    }
    return check_room(expected_size, replacing, err);
}

bool OutputFile::open_temporary(std::string* err) {
    std::random_device seed;
    std::mt19937 random(seed());
    const std::wstring wide_path = wide_from_utf8(path_);
    // CREATE_NEW: a fresh name that no existing file or link can redirect. It
    // is registered for removal before it exists, so that no control event can
    // leave it; it is shared for deletion only, so that the removal works while
    // the file is open.
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[16];
        std::swprintf(suffix, 16, L".%08x.tmp", static_cast<unsigned>(random()));
        temp_path_ = wide_path + suffix;
        cleanup_ = termination_.add(delete_path, const_cast<wchar_t*>(temp_path_.c_str()));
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
            *err = "Cannot create a temporary file in " +
                   utf8_from_wide(folder_of(full_path(wide_path))) + " for " + path_ + ": " +
                   error_text(error);
            return false;
        }
    }
    temp_path_.clear();
    *err = describe("Cannot create", path_, error_text(ERROR_FILE_EXISTS));
    return false;
}

bool OutputFile::check_room(uint64_t expected_size, bool replacing, std::string* err) {
    const std::wstring folder = folder_of(full_path(temp_path_.native()));
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr))
        return true;  // nothing to go by: the writes will tell
    if (available.QuadPart >= expected_size) return true;
    return refuse_for_room(expected_size, available.QuadPart, replacing, err);
}

bool OutputFile::flush_buffer(std::string* err) {
    size_t done = 0;
    while (done < used_) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(used_ - done, DWORD{1} << 30));
        DWORD written = 0;
        if (!WriteFile(handle_of(file_), buffer_.get() + done, chunk, &written, nullptr) ||
            written == 0) {
            const DWORD error =
                written == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
            write_error_ = describe("Cannot write", path_, error_text(error));
            *err = write_error_;
            return false;
        }
        done += written;
    }
    used_ = 0;
    return true;
}

bool OutputFile::commit(std::string* err) {
    if (!write_out(err)) return false;
    if (!FlushFileBuffers(handle_of(file_))) {
        *err = describe("Cannot write", path_, error_text(GetLastError()));
        remove_temporary();
        return false;
    }
    CloseHandle(handle_of(file_));
    file_ = -1;
    // MoveFileExW replaces a symbolic link named `path` itself, never its
    // target; WRITE_THROUGH returns once the new name is on the disk.
    if (!MoveFileExW(temp_path_.c_str(), wide_from_utf8(path_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *err = describe("Cannot replace", path_, error_text(GetLastError()));
        remove_temporary();
        return false;
    }
    cleanup_.clear();
    temp_path_.clear();
    return true;
}

void OutputFile::remove_temporary() {
    if (file_ != -1) CloseHandle(handle_of(file_));
    file_ = -1;
    cleanup_.clear();
    if (!temp_path_.empty()) {
        DeleteFileW(temp_path_.c_str());
        temp_path_.clear();
    }
}
