#include "app/progress_line.h"

#include <gtest/gtest.h>

#include <string>

#include "support/message_language.h"

namespace {

struct ProgressCase {
    const char* name;
    uint64_t lines;
    uint64_t total;
    uint64_t elapsed_ms;
    const char* text;
};

class ProgressText : public testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressText, BarPercentageLinesElapsedAndTimeLeft) {
    const ProgressCase& c = GetParam();
    EXPECT_EQ(progress_text(c.lines, c.total, c.elapsed_ms), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressText,
    testing::Values(
        // No estimate before the first second: too few lines to tell.
        ProgressCase{"start", 0, 3758388, 0,
                     "[------------------------------]   0 % 0/3758388 lines, 0:00"},
        ProgressCase{
            "a_third_in_ten_seconds_leaves_twenty", 1252796, 3758388, 10000,
            "[##########--------------------]  33 % 1252796/3758388 lines, 0:10, ~0:20 left"},
        // The time left rounded up: never "0:00 left" while lines remain.
        ProgressCase{"last_line_pending", 99, 100, 1000,
                     "[#############################-]  99 % 99/100 lines, 0:01, ~0:01 left"},
        ProgressCase{"hours", 1, 2, 3723000,
                     "[###############---------------]  50 % 1/2 lines, 1:02:03, ~1:02:03 left"},
        ProgressCase{"done", 100, 100, 61000,
                     "[##############################] 100 % 100/100 lines, 1:01, ~0:00 left"},
        // More lines than expected never draws past the bar's end.
        ProgressCase{"over", 101, 100, 2000,
                     "[##############################] 100 % 100/100 lines, 0:02, ~0:00 left"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressTextFrench, UnderAFrenchLocale) {
    FrenchMessages french;
    if (!french.active()) GTEST_SKIP() << "no French messages here";
    EXPECT_EQ(progress_text(1252796, 3758388, 10000),
              "[##########--------------------]  33 % 1252796/3758388 lignes, 0:10, reste ~0:20");
}

// The line fits the terminal's width with its last column free: whole, else
// without its bar, cut where it must be.
TEST(ProgressFit, KeepsTheLastColumnFree) {
    const std::string text = "[###---]  50 % 1/2 lines, 0:01, ~0:01 left";
    const std::string numbers = "50 % 1/2 lines, 0:01, ~0:01 left";
    const struct {
        int columns;
        std::string fitted;
    } cases[] = {
        {0, text},  // a width not known
        {static_cast<int>(text.size()) + 1, text},
        {static_cast<int>(text.size()), numbers},
        {static_cast<int>(numbers.size()) + 1, numbers},
        {static_cast<int>(numbers.size()), numbers.substr(0, numbers.size() - 1)},
        {20, numbers.substr(0, 19)},
        {1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fit_progress_text(text, c.columns), c.fitted) << c.columns;
}

}  // namespace
