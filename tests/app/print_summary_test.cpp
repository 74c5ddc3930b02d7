#include "app/print_summary.h"

#include <gtest/gtest.h>

namespace {

const char FILAMENT[] = "Filament:         44,21 m (environ 132 g de PLA 1,75 mm)";

struct SummaryCase {
    const char* speed_text;
    const char* duration;
};

class PrintSummary : public testing::TestWithParam<SummaryCase> {};

TEST_P(PrintSummary, FilamentAndLeastTimeAtTheSpeedTyped) {
    const auto lines = print_summary_lines(GetParam().speed_text);
    EXPECT_EQ(lines[0], FILAMENT);
    EXPECT_EQ(lines[1], GetParam().duration);
}

// 393,343.24 mm of moves: 1311.14 min at F300, 655.57 at F600, 4916.79 at F80,
// each rounded down to the minute.
INSTANTIATE_TEST_SUITE_P(
    Speeds, PrintSummary,
    testing::Values(SummaryCase{"300",
                                "Dur\xE9"
                                "e minimale:   21 h 52 min \xE0 F300 (sans acc\xE9l\xE9rations)"},
                    SummaryCase{"600",
                                "Dur\xE9"
                                "e minimale:   10 h 56 min \xE0 F600 (sans acc\xE9l\xE9rations)"},
                    SummaryCase{"80",
                                "Dur\xE9"
                                "e minimale:   81 h 57 min \xE0 F80 (sans acc\xE9l\xE9rations)"},
                    SummaryCase{"0300",
                                "Dur\xE9"
                                "e minimale:   21 h 52 min \xE0 F0300 (sans acc\xE9l\xE9rations)"},
                    SummaryCase{"0",
                                "Dur\xE9"
                                "e minimale:   inconnue \xE0 F0"}));

}  // namespace
