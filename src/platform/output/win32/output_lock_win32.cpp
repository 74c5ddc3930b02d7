#include "platform/output/win32/output_lock_win32.h"

#include "platform/output/output_messages.h"
#include "platform/output/win32/links_win32.h"
#include "platform/output/win32/output_win32.h"
#include "platform/output/win32/sharing_retry.h"
#include "platform/text/error_text.h"
#include "platform/text/messages.h"
#include "platform/text/win32/wide_text.h"

namespace {

// Each retry follows a run that removed its lock file as it ended.
constexpr int MAX_LOCK_ATTEMPTS = 100;

// Opens the lock file `lock` as `disposition` says, sharing nothing, and
// without following it should it be a link: what the close deletes, when
// `deleted` says so, is the name itself.
HANDLE open_lock(const std::wstring& lock, DWORD disposition, bool deleted = true) {
    return CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE | (deleted ? DELETE : 0), 0,
                       nullptr, disposition,
                       FILE_ATTRIBUTE_HIDDEN | (deleted ? FILE_FLAG_DELETE_ON_CLOSE : 0) |
                           FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

// Whether the file `path` holds anything: a lock file is always empty, so one
// with content is someone's file that happens to have the name.
bool has_content(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
           (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
}

// Whether `path` can be opened with `access` while others hold it, sharing all.
bool opens_with(const std::wstring& path, DWORD access) {
    const HANDLE handle =
        CreateFileW(path.c_str(), access, SHARE_ALL, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

// Why the existing lock file `lock`, which could not be opened with
// `error`, is not held: BUSY when a run holds it or is deleting it as it ends.
LockResult refused_lock(const std::wstring& lock, const std::string& shown, DWORD error,
                        std::string* why) {
    // A run shares nothing: a program that lets others read it is not one.
    if (is_sharing_violation(error)) {
        if (!opens_with(lock, GENERIC_READ)) return LockResult::BUSY;
        *why = message_text(tr("its lock file {1} is open in another program"), {shown});
        return LockResult::NONE;
    }
    // A file being deleted opens for nothing at all, not even its attributes.
    if (error == ERROR_ACCESS_DENIED && !opens_with(lock, FILE_READ_ATTRIBUTES))
        return LockResult::BUSY;
    *why = lock_cannot_be_opened(shown, error_text(error));
    return LockResult::NONE;
}

}  // namespace

LockResult lock_file(const std::wstring& lock, const std::string& shown, HANDLE* handle,
                     std::string* why) {
    for (int attempt = 0; attempt < MAX_LOCK_ATTEMPTS; ++attempt) {
        *handle = open_lock(lock, CREATE_NEW);
        if (*handle != INVALID_HANDLE_VALUE) return LockResult::HELD;
        const DWORD create_error = GetLastError();
        const DWORD attributes = GetFileAttributesW(lock.c_str());  // of a link itself
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            // Gone since, or a link to nothing (which wine shows as nothing).
            if (create_error == ERROR_FILE_EXISTS || create_error == ERROR_ALREADY_EXISTS) continue;
            *why = lock_cannot_be_created(shown, error_text(create_error));
            return LockResult::NONE;
        }
        // A link shows as a reparse point on Windows; under wine a Unix link
        // does not, but where it leads is elsewhere.
        const std::wstring where = located(lock);
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
            (!where.empty() && _wcsicmp(where.c_str(), lock.c_str()) != 0)) {
            const std::string taker = (attributes & FILE_ATTRIBUTE_DIRECTORY)
                                          ? target_kind_text(TargetKind::FOLDER)
                                          : a_link();
            *why = lock_name_taken(shown, taker);
            return LockResult::NONE;
        }
        // The tool's own name: a lock file that a run left, taken over; a
        // file with content there is locked all the same, and kept.
        *handle = open_lock(lock, OPEN_EXISTING, !has_content(lock));
        if (*handle != INVALID_HANDLE_VALUE) return LockResult::HELD;
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) continue;
        return refused_lock(lock, shown, error, why);
    }
    *why = message_text(
        tr("the name of its lock file, {1}, is taken by something that cannot be opened"), {shown});
    return LockResult::NONE;
}

LockResult take_lock(SystemFile& file, const std::string& lock_name, std::string* lock_shown,
                     std::string* why) {
    const std::wstring lock = (file.folder / wide_from_utf8(lock_name)).native();
    *lock_shown = escape_controls(utf8_from_wide(lock));
    HANDLE handle = INVALID_HANDLE_VALUE;
    const LockResult locked = lock_file(lock, *lock_shown, &handle, why);
    if (locked == LockResult::HELD) file.lock = handle;
    return locked;
}

void release(SystemFile& file) {
    if (file.lock != INVALID_HANDLE_VALUE)
        CloseHandle(file.lock);  // which deletes an empty lock file
    file.lock = INVALID_HANDLE_VALUE;
}
