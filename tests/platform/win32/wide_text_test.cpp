#include "platform/win32/wide_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal_text.h"
#include "platform/win32/error_text.h"

namespace {

// Accents of the tool's texts, and the bytes each side of the ASCII range's end.
const std::string LATIN1 = "Dur\351e \340 F300, visi\350re \177\200\377\n";

struct CodePageCase {
    const char* name;
    unsigned code_page;
    std::string expected;
};

class CodePages : public testing::TestWithParam<CodePageCase> {};

TEST_P(CodePages, Latin1TextInTheCodePage) {
    EXPECT_EQ(latin1_in_code_page(LATIN1, GetParam().code_page), GetParam().expected);
    EXPECT_EQ(latin1_in_code_page("", GetParam().code_page), "");
}

// U+0080 is in none of these code pages (1252 has the euro sign at 0x80), and
// the Cyrillic one has no accented Latin letters: '?' each, never a look-alike.
INSTANTIATE_TEST_SUITE_P(
    Consoles, CodePages,
    testing::Values(
        CodePageCase{"utf8", 65001,
                     "Dur\303\251e \303\240 F300, visi\303\250re \177\302\200\303\277\n"},
        CodePageCase{"western_european_oem", 850, "Dur\202e \205 F300, visi\212re \177?\230\n"},
        CodePageCase{"us_oem", 437, "Dur\202e \205 F300, visi\212re \177?\230\n"},
        CodePageCase{"windows_western", 1252, "Dur\351e \340 F300, visi\350re \177?\377\n"},
        CodePageCase{"cyrillic_oem", 866, "Dur?e ? F300, visi?re \177??\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WideText, Utf8PathsBothWays) {
    const std::string utf8 = "C:\\Users\\Ren\303\251e\\visi\303\250re\\zadudo0.g";
    const std::wstring wide =
        L"C:\\Users\\Ren\x00E9"
        L"e\\visi\x00E8re\\zadudo0.g";
    EXPECT_EQ(wide_from_utf8(utf8), wide);
    EXPECT_EQ(utf8_from_wide(wide), utf8);
    EXPECT_EQ(wide_from_latin1("visi\350re"), L"visi\x00E8re");
}

// Standard output sent to a pipe or a file: UTF-8.
TEST(TerminalText, Utf8WhenStandardOutputIsNoConsole) {
    HANDLE read_end = nullptr, write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, write_end);
    const std::string text = terminal_text(LATIN1);
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
    CloseHandle(read_end);
    CloseHandle(write_end);
    EXPECT_EQ(text, latin1_in_code_page(LATIN1, 65001));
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
