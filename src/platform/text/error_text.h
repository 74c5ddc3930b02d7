#pragma once

#include <string>

// The reason for a system error, in the language of the tool's messages and
// the terminal's encoding, so that a message and its cause read in one
// language: the reasons a run can meet are worded once, as the C library
// words them in English ("Permission denied", "No space left on device"), and
// translated by the catalogue on both systems; any other reason keeps the
// system's English, never the system's own translation, which may be in a
// language the catalogue does not have. `code` is an errno value on Linux, a
// Windows error code on Windows ("Windows error <code>" when the system has no
// text for it).
std::string error_text(unsigned long code);

// Why a write to a C stream (standard output, say) or its flush failed, from
// `error_number`, errno just after the failure, worded as error_text words the
// system's errors.
std::string stream_error_text(int error_number);
