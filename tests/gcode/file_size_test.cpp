#include "gcode/file_size.h"

#include <gtest/gtest.h>

#include "support/entry_texts_of.h"

#include <cstring>

#include "gcode/emitter.h"
#include "gcode/path_set.h"
#include "gcode/print_program.h"

namespace {

class CountingSink : public LineSink {
public:
    void send_line(const char*, size_t length) override { bytes += length; }
    uint64_t bytes = 0;
};

struct SizeCase {
    const char* z;
    const char* heat;
    const char* speed;
    BedCentre centre;
};

class FileSize : public testing::TestWithParam<SizeCase> {};

// The bound is never below the file, and above it only by what the Z values
// may take, and on a moved bed by less than 15 %: the free-space check asks for
// no less than the run writes.
TEST_P(FileSize, BoundIsNeverBelowTheFileAndCloseToIt) {
    EntryTexts texts;
    std::strcpy(texts.z_start_text, GetParam().z);
    std::strcpy(texts.heat_temp_text, GetParam().heat);
    std::strcpy(texts.speed_text, GetParam().speed);
    CountingSink sink;
    GcodeEmitter emitter(texts, sink, GetParam().centre);
    VisorPathSet paths;
    build_path_set(paths);
    write_object(emitter, paths, 0);
    const uint64_t bound = object_file_size_bound(texts, GetParam().centre);
    EXPECT_GE(bound, sink.bytes);
    const bool moved = GetParam().centre.x != 0.0 || GetParam().centre.y != 0.0;
    EXPECT_LE(bound - sink.bytes, 16000 + (moved ? sink.bytes * 15 / 100 : 0));
}

// The lowest and highest heights (the narrowest and widest Z values), the
// shortest and longest texts; a corner-origin bed, and beds that take the
// object to the edges of the coordinates allowed, where X and Y are widest.
INSTANTIATE_TEST_SUITE_P(Entries, FileSize,
                         testing::Values(SizeCase{"-40.000", "170", "80", {}},
                                         SizeCase{"200.000", "270", "600", {}},
                                         SizeCase{"-99.9", "0000000270", "0000000600", {}},
                                         SizeCase{"0", "210", "300", {}},
                                         SizeCase{"0", "210", "300", {110.0, 110.0}},
                                         SizeCase{"-40.000", "170", "80", {-9910.0, 9926.0}},
                                         SizeCase{"200.000", "270", "600", {9906.2, -9903.602}}));

// The size the README states for the usual entries.
TEST(FileSize, Is131MegabytesAtTheUsualSpeed) {
    const EntryTexts texts = entry_texts_of("0", "210", "300");
    EXPECT_EQ((object_file_size_bound(texts) + 999999) / 1000000, 131u);
}

}  // namespace
