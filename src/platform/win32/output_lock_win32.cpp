/*
 * Takes and releases the lock file guarding an output: take_lock opens it unshared and
 * delete-on-close, so a second opener fails, and release_lock's close removes it.
 */
#include "platform/win32/output_lock_win32.h"

#include "platform/output_file.h"
#include "platform/win32/links_win32.h"
#include "platform/win32/sharing_retry.h"

LockState take_lock(const std::wstring& lock_path, HANDLE* lock) {
    *lock = CreateFileW(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (*lock != INVALID_HANDLE_VALUE) return LockState::TAKEN;
    const DWORD error = GetLastError();
    // Held, or being deleted by a run that has just ended.
    if (is_sharing_violation(error) ||
        (error == ERROR_ACCESS_DENIED &&
         GetFileAttributesW(lock_path.c_str()) != INVALID_FILE_ATTRIBUTES))
        return LockState::HELD;
    // Any other failure, including access denied on a lock file that does not exist, means the
    // lock file cannot be made there.
    return LockState::NOT_TAKEN;
}

void OutputFile::release_lock() {
    if (lock_ != -1) CloseHandle(handle_of(lock_));  // which deletes the lock file
    lock_ = -1;
}
