/*
 * Retries file operations that fail only because another process briefly holds the file;
 * replace_file moves a temporary file over its final path this way.
 */
#include "platform/win32/sharing_retry.h"

bool is_sharing_violation(unsigned long error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

unsigned long retry_sharing_violations(const std::function<unsigned long()>& attempt,
                                       const std::function<void()>& pause, int tries) {
    unsigned long error = attempt();
    // `done` counts the attempts made: with 40 tries there are at most 40 attempts and 39 pauses,
    // and tries of 1 or less gives a single attempt.
    for (int done = 1; done < tries && is_sharing_violation(error); ++done) {
        pause();
        error = attempt();
    }
    return error;
}

unsigned long replace_file(const std::wstring& temp, const std::wstring& final) {
    return retry_sharing_violations(
        [&] {
            return MoveFileExW(temp.c_str(), final.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                       ? DWORD{ERROR_SUCCESS}
                       : GetLastError();
        },
        [] { Sleep(SHARING_RETRY_PAUSE_MS); }, SHARING_RETRIES);
}
