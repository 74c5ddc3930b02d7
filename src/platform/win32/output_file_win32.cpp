#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/output_file.h"
#include "platform/win32/error_text.h"
#include "platform/win32/sharing_retry.h"
#include "platform/win32/wide_text.h"

namespace {

constexpr char IS_A_DIRECTORY[] = "Is a directory";
constexpr char OPEN_ELSEWHERE[] = "the file is open in another program.";
constexpr wchar_t LOCK_SUFFIX[] = L".lock";

bool is_sharing_violation(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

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

std::string utf8(const std::filesystem::path& path) {
    return utf8_from_wide(path.native());
}

}  // namespace

unsigned long retry_sharing_violations(const std::function<unsigned long()>& attempt,
                                       const std::function<void()>& pause, int tries) {
    unsigned long error = attempt();
    for (int done = 1; done < tries && is_sharing_violation(error); ++done) {
        pause();
        error = attempt();
    }
    return error;
}

bool OutputFile::check_folder(const std::string& path, std::string* err) {
    const std::wstring folder = folder_of(full_path(wide_from_utf8(path)));
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    const DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
    if (path.find_first_of("\\/") == std::string::npos) {
        *err = "Cannot create " + path + ": the current folder " + utf8_from_wide(folder) +
               " has been removed.";
    } else {
        *err = "Cannot create a temporary file in " + utf8_from_wide(folder) + " for " + path +
               ": " + error_text(error);
    }
    return false;
}

// The cleanup on termination, from the control handler's thread while the
// file may still be open: the file is shared for deletion, so it goes at once
// or, at the latest, when the process ends.
void OutputFile::remove_on_termination(void* self) {
    DeleteFileW(static_cast<const OutputFile*>(self)->temp_path_.c_str());
}

bool OutputFile::create(const std::string& path, uint64_t expected_size, std::string* err) {
    remove_temporary();
    release_lock();
    notes_.clear();
    path_ = path;
    const std::wstring wide_path = wide_from_utf8(path);
    const std::wstring full = full_path(wide_path);
    folder_ = folder_of(full);
    name_ = std::filesystem::path(full).filename();
    absolute_path_ = utf8_from_wide(full);
    // What can be known before generating is checked now, not after 131 MB.
    const DWORD attributes = GetFileAttributesW(wide_path.c_str());
    const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
    if (replacing && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *err = describe("Cannot create", path, IS_A_DIRECTORY);
        return false;
    }
    // The lock: a file beside the output that no one else may open, deleted
    // when its handle closes, which the system does however the process ends.
    const std::wstring lock_path = full + LOCK_SUFFIX;
    const HANDLE lock =
        CreateFileW(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Held, or being deleted by a run that has just ended.
        if (is_sharing_violation(error) ||
            (error == ERROR_ACCESS_DENIED &&
             GetFileAttributesW(lock_path.c_str()) != INVALID_FILE_ATTRIBUTES)) {
            *err = "Cannot create " + path + ": another run is writing it.";
            return false;
        }
        // A folder that cannot take the lock file cannot take the new file
        // either: the creation of the temporary file says why.
    } else {
        lock_ = reinterpret_cast<intptr_t>(lock);
        remove_leftovers();
    }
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
            *err = is_sharing_violation(error) ? describe("Cannot replace", path, OPEN_ELSEWHERE)
                                               : describe("Cannot create", path, error_text(error));
            release_lock();
            return false;
        }
    }
    if (!open_temporary(err) || !check_room(expected_size, replacing, err)) {
        release_lock();
        return false;
    }
    return true;
}

void OutputFile::remove_leftovers() {
    const std::wstring pattern = (folder_ / name_).native() + L".*.tmp";
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    int count = 0;
    uint64_t bytes = 0;
    // Under the lock no live run writes here: every temporary file of this
    // name is one that a run ended by force (taskkill /F) left.
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!is_temporary_name(utf8_from_wide(found.cFileName), utf8(name_))) continue;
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
    const std::wstring wide_path = (folder_ / name_).native();
    // CREATE_NEW: a fresh name that no existing file or link can redirect. It
    // is registered for removal before it exists, so that no control event can
    // leave it; it is shared for deletion only, so that the removal works while
    // the file is open.
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[16];
        std::swprintf(suffix, 16, L".%08x.tmp", static_cast<unsigned>(random()));
        temp_path_ = wide_path + suffix;
        temp_name_ = temp_path_.filename();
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
            *err = "Cannot create a temporary file in " + utf8(folder_) + " for " + path_ + ": " +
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
    // target; WRITE_THROUGH returns once the new name is on the disk. A virus
    // scanner or an indexer that opens either file for a moment is waited for.
    const std::wstring final_path = (folder_ / name_).native();
    const DWORD error = retry_sharing_violations(
        [&] {
            return MoveFileExW(temp_path_.c_str(), final_path.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                       ? DWORD{ERROR_SUCCESS}
                       : GetLastError();
        },
        [] { Sleep(SHARING_RETRY_PAUSE_MS); }, SHARING_RETRIES);
    if (error != ERROR_SUCCESS) {
        *err = describe("Cannot replace", path_,
                        is_sharing_violation(error) ? OPEN_ELSEWHERE : error_text(error));
        const std::string kept = utf8(temp_path_);
        if (!remove_temporary()) {
            *err += "; the new file could not be removed either and stays as " + kept;
            cleanup_.clear();
            temp_path_.clear();
            temp_name_.clear();
        }
        release_lock();
        return false;
    }
    cleanup_.clear();
    temp_path_.clear();
    temp_name_.clear();
    release_lock();
    return true;
}

bool OutputFile::remove_temporary() {
    if (file_ != -1) CloseHandle(handle_of(file_));
    file_ = -1;
    if (temp_path_.empty()) return true;
    if (!DeleteFileW(temp_path_.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    cleanup_.clear();
    temp_path_.clear();
    temp_name_.clear();
    return true;
}

void OutputFile::release_lock() {
    if (lock_ != -1) CloseHandle(handle_of(lock_));  // which deletes the lock file
    lock_ = -1;
}
