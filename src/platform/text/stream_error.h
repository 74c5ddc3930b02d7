#pragma once

#include <string>

// Why a write to a C stream (standard output, say) or its flush failed, from
// `error_number`, errno just after the failure: worded as the tool's other
// reasons are, in the messages' language and the terminal's encoding.
std::string stream_error_text(int error_number);
