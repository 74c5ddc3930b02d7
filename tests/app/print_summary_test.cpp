/*
 * Checks the three summary lines that print_summary_lines derives from the entry texts: the
 * filament line, the least duration at the speed typed, and the footprint. The footprint's Z range
 * starts at the height typed, and its X and Y ranges move with an optional bed centre. Numbers are
 * shown with a decimal comma, and the speed is shown as typed, leading zeros included.
 */
#include "app/print_summary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The filament line stays the same whatever speed is typed.
const char FILAMENT[] = "Filament:         44,21 m (environ 132 g de PLA 1,75 mm)";

struct SummaryCase {
    const char* speed_text;
    const char* duration;
};

class PrintSummary : public testing::TestWithParam<SummaryCase> {};

TEST_P(PrintSummary, FilamentAndLeastTimeAtTheSpeedTyped) {
    EntryTexts texts;
    // Only the speed is set; the height and temperature texts are left untouched.
    std::strcpy(texts.speed_text, GetParam().speed_text);
    const auto lines = print_summary_lines(texts);
    EXPECT_EQ(lines[0], FILAMENT);
    // At speed 0 the duration is shown as unknown, without the note that follows the other
    // durations.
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

struct FootprintCase {
    const char* z_start_text;
    const char* footprint;
};

class Footprint : public testing::TestWithParam<FootprintCase> {};

// X and Y are the object's; Z goes from the height typed to the top layer.
TEST_P(Footprint, FromTheHeightTyped) {
    EntryTexts texts;
    // The speed is fixed at 300, so only the height varies across cases.
    std::strcpy(texts.z_start_text, GetParam().z_start_text);
    std::strcpy(texts.speed_text, "300");
    EXPECT_EQ(print_summary_lines(texts)[2],
              std::string("Emprise:          X -90 \xE0 93,8 ; Y -96,4 \xE0 74 ; Z ") +
                  GetParam().footprint + " (origine au centre du plateau)");
}

// Empty and "-" heights read as 0. The top is the height plus 194,1, so -12,5 gives 181,6 and -40
// gives 154,1. The height 199.9995 shows as 200, with its top at 394,1.
INSTANTIATE_TEST_SUITE_P(Heights, Footprint,
                         testing::Values(FootprintCase{"0", "0 \xE0 194,1"},
                                         FootprintCase{"", "0 \xE0 194,1"},
                                         FootprintCase{"-", "0 \xE0 194,1"},
                                         FootprintCase{"-12.5", "-12,5 \xE0 181,6"},
                                         FootprintCase{"-40", "-40 \xE0 154,1"},
                                         FootprintCase{"199.9995", "200 \xE0 394,1"}));

struct BedFootprintCase {
    BedCentre centre;
    const char* footprint;  // after the label
};

class BedFootprint : public testing::TestWithParam<BedFootprintCase> {};

// X and Y moved with the bed's centre, which the line then names; Z as typed.
TEST_P(BedFootprint, MovesWithTheBedCentre) {
    EntryTexts texts;
    std::strcpy(texts.z_start_text, "0");
    std::strcpy(texts.speed_text, "300");
    // The centre is passed as a second argument, which the Footprint cases leave out.
    EXPECT_EQ(print_summary_lines(texts, GetParam().centre)[2],
              std::string("Emprise:          ") + GetParam().footprint);
}

// Bounds shift by the centre's X and Y: at {117.3, 0.125}, X runs from 27,3 to 211,1 and Y's low
// end -96,275 shows as -96,3, while the centre keeps 0,125. A centre of -0 and 0 is named as the
// origin, as with no centre.
INSTANTIATE_TEST_SUITE_P(
    Centres, BedFootprint,
    testing::Values(BedFootprintCase{{110.0, 110.0},
                                     "X 20 \xE0 203,8 ; Y 13,6 \xE0 184 ; Z 0 \xE0 194,1 "
                                     "(centre du plateau en X 110 ; Y 110)"},
                    BedFootprintCase{{117.3, 0.125},
                                     "X 27,3 \xE0 211,1 ; Y -96,3 \xE0 74,1 ; Z 0 \xE0 194,1 "
                                     "(centre du plateau en X 117,3 ; Y 0,125)"},
                    BedFootprintCase{{-9910.0, 0.001},
                                     "X -10000 \xE0 -9816,2 ; Y -96,4 \xE0 74 ; Z 0 \xE0 194,1 "
                                     "(centre du plateau en X -9910 ; Y 0,001)"},
                    BedFootprintCase{{-0.0, 0.0},
                                     "X -90 \xE0 93,8 ; Y -96,4 \xE0 74 ; Z 0 \xE0 194,1 "
                                     "(origine au centre du plateau)"}));

}  // namespace
