#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/output/output_system.h"

// The output file on Windows: its handles, which the operations of
// output_system.h share between output_system_win32.cpp (the target, the
// writes, the commit), output_lock_win32.cpp (the lock) and
// output_names_win32.cpp (the temporary file and those of earlier runs).
struct SystemFile {
    std::wstring full;   // the path given, absolute
    std::wstring final;  // absolute, the end of any link
    TargetKind kind = TargetKind::MISSING;
    DWORD attributes = INVALID_FILE_ATTRIBUTES;  // of what is at `final`
    // The target's folder, absolute, and its name there.
    std::filesystem::path folder;
    std::filesystem::path name;
    // The open lock file: deleted when closed, which the system does however
    // the process ends; INVALID_HANDLE_VALUE when none.
    HANDLE lock = INVALID_HANDLE_VALUE;
    // The temporary file's path, which the termination cleanup reads.
    std::filesystem::path temp_path;
    // The open file, temporary or written straight into.
    HANDLE file = INVALID_HANDLE_VALUE;
};
