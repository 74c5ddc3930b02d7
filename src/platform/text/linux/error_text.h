#pragma once

#include <string>

// The system's reason for an errno value, in the language of the tool's
// messages and the terminal's encoding: the C library's English wording,
// translated by the tool's catalogue for the reasons a run can meet.
std::string error_text(int error_number);
