#pragma once

#include <string>

#ifdef _WIN32
#include "platform/text/win32/wide_text.h"
#endif

// What a UTF-8 text becomes once written into a file or a pipe: on Windows, the
// code page of redirected text; elsewhere, the text itself.
inline std::string redirected_text(const std::string& utf8) {
#ifdef _WIN32
    return code_page_from_utf8(utf8, redirected_code_page());
#else
    return utf8;
#endif
}
