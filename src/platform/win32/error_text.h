#pragma once

#include <string>

// The reason for a Windows error code in English, worded as Linux words the
// same failure ("Permission denied", "No space left on device"), so that the
// tool's messages read the same on both systems. Other codes get the system's
// English text, or "Windows error <code>".
std::string error_text(unsigned long code);
