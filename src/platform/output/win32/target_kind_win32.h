#pragma once

#include <windows.h>

#include <string>

#include "platform/output/output_target.h"

// What a path leads to on Windows: a file, a folder, or a device of the
// system's namespace (NUL, CON, COM1, \\.\..., or under wine a Unix device).

// Whether the absolute path `full` names a device: "\\.\NUL", "\\?\NUL",
// "\\.\C:" (a volume), and what NUL, CON, COM1 or aux.g in any folder become
// once made absolute; not a file through either prefix ("\\.\C:\x.g").
bool is_device_path(const std::wstring& full);

// The file that the absolute path `full` names through the device namespace
// ("\\.\C:\x.g", "\\.\UNC\server\share\x.g"), as a path the system takes
// literally ("\\?\C:\x.g"); empty when `full` is no such path.
std::wstring file_path_of_device_path(const std::wstring& full);

// What the device `full` is; on failure OTHER, with the system's error in `error`.
TargetKind device_kind(const std::wstring& full, DWORD* error);

// What the existing `path`, with `attributes`, is: a folder, a file, or a
// device or pipe that shows in a folder (under wine, /dev/null or a FIFO).
TargetKind kind_at(const std::wstring& path, DWORD attributes);

// The drive ("A:") of the absolute path `path` ("A:\x.g", "\\?\A:\x.g") when
// no such drive exists; empty otherwise.
std::wstring missing_drive(const std::wstring& path);

// What a handle that GetFileType says `type` of is, or MISSING for a file on a disk.
TargetKind kind_of_type(DWORD type);
