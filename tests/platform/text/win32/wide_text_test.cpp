#include "platform/text/win32/wide_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/terminal/terminal_text.h"
#include "platform/text/error_text.h"
#include "support/pseudo_console.h"

namespace {

TEST(WideText, Utf8PathsBothWays) {
    const std::string utf8 = "C:\\Users\\Ren\303\251e\\visi\303\250re\\zadudo0.g";
    const std::wstring wide =
        L"C:\\Users\\Ren\x00E9"
        L"e\\visi\x00E8re\\zadudo0.g";
    EXPECT_EQ(wide_from_utf8(utf8), wide);
    EXPECT_EQ(utf8_from_wide(wide), utf8);
    EXPECT_EQ(wide_from_latin1("visi\350re"), L"visi\x00E8re");
}

// The tool's texts in UTF-8, the bytes each side of the ASCII range's end included.
TEST(TerminalText, IsUtf8) {
    EXPECT_EQ(terminal_text("Dur\351e \340 F300, visi\350re \177\200\377\n"),
              "Dur\303\251e \303\240 F300, visi\303\250re \177\302\200\303\277\n");
}

// What put_terminal_text writes into a file: the bytes as `type` shows them.
std::string written_into_a_file(const std::string& text) {
    std::FILE* file = std::tmpfile();
    if (!file) return "no file";
    put_terminal_text(text, file);
    std::rewind(file);
    char bytes[64] = {};
    const size_t n = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    return std::string(bytes, n);
}

// Accents of the tool's texts, one of them missing from code page 437.
const std::string ACCENTS = "Dur\351e \340 F300, visi\350re \377 \300\n";

// Text into a file or a pipe is in the code page its console shows it in: a
// letter that code page lacks loses its accent.
struct CodePageCase {
    const char* name;
    unsigned code_page;
    const char* bytes;
};

const CodePageCase CODE_PAGES[] = {
    {"oem_western_europe", 850, "Dur\202e \205 F300, visi\212re \230 \267\n"},
    {"oem_united_states", 437, "Dur\202e \205 F300, visi\212re \230 A\n"},
    {"ansi_western_europe", 1252, "Dur\351e \340 F300, visi\350re \377 \300\n"},
    {"utf8", 65001, "Dur\303\251e \303\240 F300, visi\303\250re \303\277 \303\200\n"},
};

class RedirectedText : public testing::TestWithParam<CodePageCase> {};

TEST_P(RedirectedText, IsInTheConsolesCodePage) {
    PseudoConsole pseudo;
    ASSERT_TRUE(pseudo.ready());
    const UINT before = GetConsoleOutputCP();
    ASSERT_TRUE(SetConsoleOutputCP(GetParam().code_page));
    const std::string written = written_into_a_file(terminal_text(ACCENTS));
    SetConsoleOutputCP(before);
    EXPECT_EQ(written, GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(CodePages, RedirectedText, testing::ValuesIn(CODE_PAGES),
                         [](const auto& info) { return std::string(info.param.name); });

// A process without a console (under ctest and wine, the tests' own) writes
// in the ANSI code page.
TEST(RedirectedTextWithoutConsole, IsInTheAnsiCodePage) {
    ASSERT_EQ(GetConsoleOutputCP(), 0u) << "the test runs in a console";
    for (const CodePageCase& c : CODE_PAGES) {
        if (c.code_page == GetACP()) {
            EXPECT_EQ(written_into_a_file(terminal_text(ACCENTS)), c.bytes);
            return;
        }
    }
    GTEST_SKIP() << "no case for the ANSI code page " << GetACP();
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
