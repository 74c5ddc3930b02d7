#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Files that other programs (a viewer, a virus scanner, an indexer) may hold
// open while they are replaced.

// Opened so that no other program is kept from anything.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// How long a replace waits for a virus scanner or an indexer, which open a
// new file for a moment, to let it go: this many tries, a pause apart.
constexpr int SHARING_RETRIES = 40;
constexpr int SHARING_RETRY_PAUSE_MS = 50;

// True when `error` says that another program holds the file open.
bool is_sharing_violation(unsigned long error);

// True when another program holds the file `path` open, whatever it shares:
// an open of it that shares nothing fails then.
bool held_open(const std::wstring& path);

// Runs `attempt`, which returns a Windows error code (0 for success), until it
// succeeds or fails otherwise than by a sharing or lock violation, calling
// `pause` between two tries, at most `tries` times. Returns the last code.
unsigned long retry_sharing_violations(const std::function<unsigned long()>& attempt,
                                       const std::function<void()>& pause, int tries);

// Renames `temp` over `final` and returns once the new name is on the disk,
// calling `pause` between tries while another program holds either file.
// Returns a Windows error code: a sharing violation when one still holds it.
unsigned long replace_file(const std::wstring& temp, const std::wstring& final,
                           const std::function<void()>& pause);

// Pauses between two tries of a replace.
void pause_for_sharing();
