#include "gcode/file_size.h"

#include <gtest/gtest.h>

#include "support/entry_texts_of.h"

#include "support/object_pass.h"

namespace {

struct SizeCase {
    const char* z;
    const char* heat;
    const char* speed;
    BedCentre centre;
};

// The lowest and highest heights (the narrowest and widest Z values), the
// shortest and longest texts; a corner-origin bed, and beds that take the
// object to the edges of the coordinates allowed, where X and Y are widest.
const SizeCase SIZE_CASES[] = {{"-40.000", "170", "80", {}},
                               {"200.000", "270", "600", {}},
                               {"-99.9", "0000000270", "0000000600", {}},
                               {"0", "210", "300", {}},
                               {"0", "210", "300", {110.0, 110.0}},
                               {"-40.000", "170", "80", {-9910.0, 9926.0}},
                               {"200.000", "270", "600", {9906.2, -9903.602}}};

const bool SIZE_PASSES_PLANNED = [] {
    for (const SizeCase& c : SIZE_CASES) {
        plan_pass("FileSize", {c.z, c.heat, c.speed, c.centre}, PASS_LINES);
    }
    return true;
}();

class FileSize : public testing::TestWithParam<SizeCase> {};

// The bound is never below the file, and above it only by what the Z values
// may take, and on a moved bed by less than 15 %: the free-space check asks for
// no less than the run writes.
TEST_P(FileSize, BoundIsNeverBelowTheFileAndCloseToIt) {
    const SizeCase& c = GetParam();
    const ObjectPass& pass = object_pass({c.z, c.heat, c.speed, c.centre}, PASS_LINES);
    const uint64_t bound = object_file_size_bound(pass.texts, c.centre);
    EXPECT_GE(bound, pass.bytes);
    const bool moved = c.centre.x != 0.0 || c.centre.y != 0.0;
    EXPECT_LE(bound - pass.bytes, 16000 + (moved ? pass.bytes * 15 / 100 : 0));
}

INSTANTIATE_TEST_SUITE_P(Entries, FileSize, testing::ValuesIn(SIZE_CASES));

// The size the README states for the usual entries.
TEST(FileSize, Is131MegabytesAtTheUsualSpeed) {
    const EntryTexts texts = entry_texts_of("0", "210", "300");
    EXPECT_EQ((object_file_size_bound(texts) + 999999) / 1000000, 131u);
}

}  // namespace
