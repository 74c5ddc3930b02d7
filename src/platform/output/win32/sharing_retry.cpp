/*
 * Retries Windows file operations that fail because another program holds a file open, treating
 * sharing and lock violations alike. replace_file renames a temporary file over its final path
 * through that retry loop and reports a denied access as a sharing violation whenever either file
 * is found held open.
 */
#include "platform/output/win32/sharing_retry.h"

bool is_sharing_violation(unsigned long error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool held_open(const std::wstring& path) {
    // An open that shares nothing fails with a sharing violation while anyone else holds the file;
    // the reparse flag opens a link itself rather than its target.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return false;
    }
    return is_sharing_violation(GetLastError());
}

unsigned long retry_sharing_violations(const std::function<unsigned long()>& attempt,
                                       const std::function<void()>& pause, int tries) {
    unsigned long error = attempt();
    // `done` counts attempts made: with 40 tries, at most 40 attempts and 39 pauses; one try or
    // fewer runs `attempt` once.
    for (int done = 1; done < tries && is_sharing_violation(error); ++done) {
        pause();
        error = attempt();
    }
    return error;
}

unsigned long replace_file(const std::wstring& temp, const std::wstring& final,
                           const std::function<void()>& pause) {
    return retry_sharing_violations(
        [&] {
            if (MoveFileExW(temp.c_str(), final.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return DWORD{ERROR_SUCCESS};
            const DWORD error = GetLastError();
            // A file open elsewhere makes the rename fail as a denied access
            // (wine, and Windows when the holder shares its deletion).
            if (error == ERROR_ACCESS_DENIED && (held_open(final) || held_open(temp)))
                return DWORD{ERROR_SHARING_VIOLATION};
            return error;
        },
        pause, SHARING_RETRIES);
}

void pause_for_sharing() {
    Sleep(SHARING_RETRY_PAUSE_MS);
}
