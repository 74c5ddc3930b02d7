#pragma once

#include <windows.h>

#include <string>

#include "platform/output/win32/sharing_retry.h"

// Paths as the Windows output file reaches them: made absolute, followed
// through symbolic links and junctions, named as the system names them.

// `path` made absolute, in UTF-16; `path` itself when that fails.
std::wstring full_path(const std::wstring& path);

// The folder part of an absolute path, with no separator at its end except
// for a drive's root ("C:\").
std::wstring folder_of(const std::wstring& full);

// `name` in the folder `folder`.
std::wstring joined(const std::wstring& folder, const std::wstring& name);

// Where the file or folder `path` really is, absolute; empty when the system cannot tell.
std::wstring located(const std::wstring& path);

// Follows `path` through any links to the file it ends at, absolute, in
// `final`; a new file ends in its folder as that really is. Refuses a link
// that ends at nothing or at a folder, or goes round, with why in `reason`.
bool follow_links(const std::wstring& path, std::wstring* final, std::string* reason);
