#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Text conversions for the Windows API, which takes UTF-16.

// UTF-8 (paths as the tool keeps them) to UTF-16; an invalid sequence becomes U+FFFD.
std::wstring wide_from_utf8(std::string_view utf8);

// UTF-16 to UTF-8.
std::string utf8_from_wide(std::wstring_view wide);

// ISO 8859-1 (the screen's texts) to UTF-16: each byte is the code point of the same value.
std::wstring wide_from_latin1(std::string_view latin1);

// A message of the tool as the system's texts are kept, in UTF-8: `pattern`
// (ISO 8859-1, from tr()) with "{1}".."{9}" replaced by `values` (UTF-8).
std::string message_text(const char* pattern, std::initializer_list<std::string_view> values = {});
