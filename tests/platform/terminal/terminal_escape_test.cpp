#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/terminal/terminal_text.h"

namespace {

struct EscapeCase {
    std::string text;
    std::string utf8;   // as shown on a UTF-8 terminal
    std::string other;  // as shown on a terminal of one byte a character
};

// The same text on either kind of terminal: what a C1 control is differs.
TEST(EscapeControls, NoControlReachesTheTerminalInEitherEncoding) {
    const EscapeCase cases[] = {
        {"/x\x1b]0;pwned\a/y", "/x\\e]0;pwned\\x07/y", "/x\\e]0;pwned\\x07/y"},
        {std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
        {"tab\there\nline\r", "tab\\x09here\\x0aline\\x0d", "tab\\x09here\\x0aline\\x0d"},
        {"del\x7f", "del\\x7f", "del\\x7f"},
        {"C:\\Users\\zadudo0.g", "C:\\Users\\zadudo0.g", "C:\\Users\\zadudo0.g"},
        {"caf\xC3\xA9 \xC3\xBF", "caf\xC3\xA9 \xC3\xBF", "caf\xC3\xA9 \xC3\xBF"},
        // A UTF-8 character with a byte 0x80 to 0x9F: "Û" is "\xC3\x9B", and
        // 0x9B alone is the 8-bit CSI.
        {"/x\xC3\x9B"
         "31m/y",
         "/x\xC3\x9B"
         "31m/y",
         "/x\xC3\\x9b31m/y"},
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80",
         "\xE2\\x82\xAC \xF0\\x9f\\x98\\x80"},
        {"csi \xC2\x9B"
         "31m",
         "csi \\u009b31m", "csi \xC2\\x9b31m"},
        {"nbsp \xC2\xA0", "nbsp \xC2\xA0", "nbsp \xC2\xA0"},
        {"latin1 caf\xE9 csi \x9B \x80\x9F\xA0\xFF", "latin1 caf\xE9 csi \\x9b \\x80\\x9f\xA0\xFF",
         "latin1 caf\xE9 csi \\x9b \\x80\\x9f\xA0\xFF"},
        {"cut \xE2\x82", "cut \xE2\\x82", "cut \xE2\\x82"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(escape_controls(c.text, TextEncoding::UTF8), c.utf8) << c.utf8;
        EXPECT_EQ(escape_controls(c.text, TextEncoding::OTHER), c.other) << c.other;
    }
}

#ifndef _WIN32
struct LocaleCase {
    const char* locale;
    TextEncoding encoding;
};

// The locale chooses: UTF-8 where its character set is, any other elsewhere.
TEST(EscapeControls, FollowTheLocalesEncoding) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    const LocaleCase cases[] = {{"C.UTF-8", TextEncoding::UTF8},
                                {"fr_FR.UTF-8", TextEncoding::UTF8},
                                {"C", TextEncoding::OTHER},
                                {"POSIX", TextEncoding::OTHER},
                                {"fr_FR.ISO-8859-1", TextEncoding::OTHER}};
    for (const LocaleCase& c : cases) {
        if (!std::setlocale(LC_CTYPE, c.locale)) continue;  // not installed here
        EXPECT_EQ(terminal_encoding(), c.encoding) << c.locale;
        EXPECT_EQ(escape_controls("/x\xC3\x9B/y"), escape_controls("/x\xC3\x9B/y", c.encoding))
            << c.locale;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}
#endif

}  // namespace
