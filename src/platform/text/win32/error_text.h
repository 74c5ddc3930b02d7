#pragma once

#include <string>

// The reason for a Windows error code in UTF-8, worded as Linux words the same
// failure ("Permission denied", "No space left on device") and in the user's
// language where the catalogue has it, so that the tool's messages read the
// same on both systems. Other codes get the system's English text, or
// "Windows error <code>".
std::string error_text(unsigned long code);
