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
};

class FileSize : public testing::TestWithParam<SizeCase> {};

// The bound is never below the file, and above it only by what the Z values
// may take: the free-space check asks for no less than the run writes.
TEST_P(FileSize, BoundIsNeverBelowTheFileAndCloseToIt) {
    EntryTexts texts;
    std::strcpy(texts.z_start_text, GetParam().z);
    std::strcpy(texts.heat_temp_text, GetParam().heat);
    std::strcpy(texts.speed_text, GetParam().speed);
    CountingSink sink;
    GcodeEmitter emitter(texts, sink);
    VisorPathSet paths;
    build_path_set(paths);
    write_object(emitter, paths, 0);
    const uint64_t bound = object_file_size_bound(texts);
    EXPECT_GE(bound, sink.bytes);
    EXPECT_LE(bound - sink.bytes, uint64_t{16000});
}

// The lowest and highest heights (the narrowest and widest Z values), the
// shortest and longest texts.
INSTANTIATE_TEST_SUITE_P(Entries, FileSize,
                         testing::Values(SizeCase{"-40.000", "170", "80"},
                                         SizeCase{"200.000", "270", "600"},
                                         SizeCase{"-99.9", "0000000270", "0000000600"},
                                         SizeCase{"0", "210", "300"}));

// The size the README states for the usual entries.
TEST(FileSize, Is131MegabytesAtTheUsualSpeed) {
    const EntryTexts texts = entry_texts_of("0", "210", "300");
    EXPECT_EQ((object_file_size_bound(texts) + 999999) / 1000000, 131u);
}

}  // namespace
