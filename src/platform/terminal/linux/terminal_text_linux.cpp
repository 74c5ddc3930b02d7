/*
 * Converts ISO 8859-1 text to the bytes of the locale's encoding: ASCII passes through, UTF-8 is
 * built by hand, and any other encoding goes through wcrtomb, with an ASCII likeness for a
 * character it lacks.
 */
#include <langinfo.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/terminal/linux/plain_text.h"
#include "platform/terminal/terminal_text.h"

namespace {

bool writes_utf8() {
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace

std::string terminal_text(std::string_view latin1) {
    const bool utf8 = writes_utf8();
    std::string out;
    out.reserve(latin1.size() * 2);
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (const char c : latin1) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            out += c;
        } else if (utf8) {  // ISO 8859-1 bytes are the first 256 code points
            // Example: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            const size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(code), &state);
            if (n == static_cast<size_t>(-1)) {
                out += plain_character(code);
                // After a failed conversion the shift state is undefined, so it starts afresh.
                state = std::mbstate_t{};
            } else {
                out.append(bytes, n);
            }
        }
    }
    return out;
}

TextEncoding terminal_encoding() {
    return writes_utf8() ? TextEncoding::UTF8 : TextEncoding::OTHER;
}

void put_terminal_text(const std::string& text, std::FILE* stream) {
    std::fwrite(text.data(), 1, text.size(), stream);
}
