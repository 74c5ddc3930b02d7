#pragma once

#include <windows.h>

#include <string>

#include "platform/output/output_system.h"

// The lock that keeps two runs out of one output file: a file of the program's
// own name beside it that no one else may open, deleted when its handle
// closes, which the system does however the process ends.

// Takes the lock file `lock` (shown in messages as `shown`), creating it, or
// taking over one that no run holds; its handle goes to `handle` when HELD.
// BUSY when another run holds it, or a program that shares it with no one.
// A file with content at that name is locked and kept, never deleted.
// Nothing else at that name is opened through, followed or removed: a folder,
// a link, a file that another program holds open or that cannot be opened
// gives NONE, with what a note says in `why`.
LockResult lock_file(const std::wstring& lock, const std::string& shown, HANDLE* handle,
                     std::string* why);
