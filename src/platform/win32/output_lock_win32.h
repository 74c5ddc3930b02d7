#pragma once

#include <windows.h>

#include <string>

// The lock that keeps two runs from writing one file: a file beside it that
// no one else may open, deleted when its handle closes, which the system does
// however the process ends.

enum class LockState {
    TAKEN,
    HELD,       // another run holds it
    NOT_TAKEN,  // the folder cannot take the lock file: the temporary file's creation says why
};

// Takes the lock of the file whose lock file is `lock_path`; its handle goes
// to `lock` when TAKEN.
LockState take_lock(const std::wstring& lock_path, HANDLE* lock);
