#include "platform/win32/wide_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/terminal_text.h"
#include "platform/win32/error_text.h"

namespace {

// Accents of the tool's texts, and the bytes each side of the ASCII range's end.
const std::string LATIN1 = "Dur\351e \340 F300, visi\350re \177\200\377\n";

TEST(WideText, Utf8PathsBothWays) {
    const std::string utf8 = "C:\\Users\\Ren\303\251e\\visi\303\250re\\zadudo0.g";
    const std::wstring wide =
        L"C:\\Users\\Ren\x00E9"
        L"e\\visi\x00E8re\\zadudo0.g";
    EXPECT_EQ(wide_from_utf8(utf8), wide);
    EXPECT_EQ(utf8_from_wide(wide), utf8);
    EXPECT_EQ(wide_from_latin1("visi\350re"), L"visi\x00E8re");
}

// Outside a console the text goes out as UTF-8 bytes, as they are.
TEST(TerminalText, Utf8IntoAFile) {
    EXPECT_EQ(terminal_text(LATIN1),
              "Dur\303\251e \303\240 F300, visi\303\250re \177\302\200\303\277\n");
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    put_terminal_text(terminal_text(LATIN1), file);
    std::rewind(file);
    char bytes[64] = {};
    const size_t n = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    EXPECT_EQ(std::string(bytes, n), terminal_text(LATIN1));
}

// An error without a wording of its own: the system's English text, one line.
TEST(ErrorText, OtherErrorsInTheSystemsWords) {
    const std::string text = error_text(1);  // ERROR_INVALID_FUNCTION
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
    EXPECT_EQ(error_text(5), "Permission denied");  // ERROR_ACCESS_DENIED
}

}  // namespace
