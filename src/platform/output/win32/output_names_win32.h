#pragma once

#include <string>
#include <string_view>

// The writing program's own names beside a Windows output file, matched as
// the system matches names.

// Whether `candidate` is the name of a temporary file that a run of the
// program `tool` into the target named `name` (UTF-8) makes, without regard
// to case: the file system takes ".OUT.G.prog-tmp-0123ABCD" for
// ".out.g.prog-tmp-0123abcd".
bool is_temporary_name_of(const std::wstring& candidate, const std::string& name,
                          std::string_view tool);
