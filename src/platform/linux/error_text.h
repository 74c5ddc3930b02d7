#pragma once

#include <string>

// The system's reason for an errno value, in English whatever the locale: the
// rest of the tool's message is English, and the operator's language inside
// it would mix two.
std::string error_text(int error_number);
