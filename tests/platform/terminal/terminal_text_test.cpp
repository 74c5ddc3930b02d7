#include "platform/terminal/terminal_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Accents of the tool's texts, and the bytes each side of the ASCII range's end.
const std::string LATIN1 = "Dur\351e \340 F300, visi\350re \177\200\377\n";
const std::string UTF8 = "Dur\303\251e \303\240 F300, visi\303\250re \177\302\200\303\277\n";

struct TextLocaleCase {
    const char* locale;
    std::string expected;
};

class TerminalText : public testing::TestWithParam<TextLocaleCase> {
protected:
    void SetUp() override {
        saved_ = std::setlocale(LC_CTYPE, nullptr);
        if (!std::setlocale(LC_CTYPE, GetParam().locale))
            GTEST_SKIP() << "no locale " << GetParam().locale;
    }
    void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

private:
    std::string saved_;
};

TEST_P(TerminalText, InTheLocalesEncoding) {
    EXPECT_EQ(terminal_text(LATIN1), GetParam().expected);
    EXPECT_EQ(terminal_text(""), "");
}

// A character set without accents gets the plain letters, as the console
// draws them there; one with them gets its own bytes.
const std::string PLAIN = "Duree a F300, visiere \177?y\n";
INSTANTIATE_TEST_SUITE_P(Locales, TerminalText,
                         testing::Values(TextLocaleCase{"C.UTF-8", UTF8},
                                         TextLocaleCase{"fr_FR.UTF-8", UTF8},
                                         TextLocaleCase{"C", PLAIN}, TextLocaleCase{"POSIX", PLAIN},
                                         TextLocaleCase{"fr_FR.ISO-8859-1", LATIN1},
                                         TextLocaleCase{"fr_FR", LATIN1}));

}  // namespace
