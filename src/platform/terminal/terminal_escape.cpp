#include <cstdio>

#include "platform/terminal/terminal_text.h"
#include "platform/text/utf8.h"

namespace {

// The length of the well-formed UTF-8 character of two bytes or more that
// starts at `i`, or 0.
size_t utf8_length(std::string_view text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if (!utf8_continuation(text[i + k])) return 0;
    }
    return length;
}

std::string escaped_byte(const char* form, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, form, value);
    return text;
}

}  // namespace

std::string escape_controls(std::string_view text) {
    return escape_controls(text, terminal_encoding());
}

std::string escape_controls(std::string_view text, TextEncoding encoding) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Outside UTF-8 each byte is a character of its own, and a terminal
        // reads 0x80 to 0x9F as C1 controls even inside what would be UTF-8.
        const size_t length =
            byte >= 0x80 && encoding == TextEncoding::UTF8 ? utf8_length(text, i) : 0;
        if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            shown += escaped_byte("\\u%04x", static_cast<unsigned char>(text[i + 1]));
            ++i;
        } else if (length > 0) {
            shown.append(text.substr(i, length));
            i += length - 1;
        } else if (byte == 0x1B) {
            shown += "\\e";
        } else if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte < 0xA0)) {
            shown += escaped_byte("\\x%02x", byte);
        } else {
            shown += text[i];
        }
    }
    return shown;
}
