#pragma once

#include <string>

// The tool's own names beside a Windows output file, matched as the system
// matches names.

// Whether `candidate` is the name of a temporary file that a run into the
// target named `name` (UTF-8) makes, without regard to case: the file system
// takes ".ZADUDO0.G.visor-tmp-0123ABCD" for ".zadudo0.g.visor-tmp-0123abcd".
bool is_temporary_name_of(const std::wstring& candidate, const std::string& name);
