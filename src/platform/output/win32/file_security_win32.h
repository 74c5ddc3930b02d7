#pragma once

#include <windows.h>

#include <string>

// Gives the new file `file`, at `temp`, the attributes (hidden, system), the
// owner, group and permissions of the old one at `old`, whose attributes are
// `attributes`, where the system allows it. Returns what the result should say,
// naming the file as `path`, when the owner, group or permissions could not be kept.
std::string keep_attributes(HANDLE file, const std::wstring& temp, const std::wstring& old,
                            DWORD attributes, const std::string& path);
