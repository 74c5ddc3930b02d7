#include <gtest/gtest.h>

#include <cstring>

#include "gcode/emitter.h"
#include "gcode/path_set.h"
#include "gcode/print_program.h"
#include "support/line_kinds.h"

namespace {

// Checks every line as it passes, keeping none.
class CheckingSink : public LineSink {
public:
    void send_line(const char* text, size_t length) override {
        ++lines;
        if (length == 0 || text[length - 1] != '\n') ++unterminated;
        if (std::memchr(text, '\r', length) || std::memchr(text, '\0', length)) ++bad_bytes;
        if (length > 63) ++longer_than_a_read;
    }
    long lines = 0;
    long unterminated = 0;
    long bad_bytes = 0;
    long longer_than_a_read = 0;
};

struct Entries {
    const char* z;
    const char* heat;
    const char* speed;
    long long_lines;
};

class WholeObject : public testing::TestWithParam<Entries> {};

TEST_P(WholeObject, SameLinesForAnyAcceptedEntries) {
    EntryTexts texts;
    std::strcpy(texts.z_start_text, GetParam().z);
    std::strcpy(texts.heat_temp_text, GetParam().heat);
    std::strcpy(texts.speed_text, GetParam().speed);
    CheckingSink sink;
    GcodeEmitter emitter(texts, sink);
    VisorPathSet paths;
    build_path_set(paths);
    const VisorPathSet built = paths;
    write_object(emitter, paths, 0);
    EXPECT_EQ(sink.lines, 3758388);
    EXPECT_EQ(sink.unterminated, 0);
    EXPECT_EQ(sink.bad_bytes, 0);
    EXPECT_EQ(sink.longer_than_a_read, GetParam().long_lines);
    EXPECT_EQ(emitter.extrusion_e(), 44206.69140625f);
    EXPECT_EQ(std::memcmp(paths.front_left.points.data(), built.front_left.points.data(),
                          701 * sizeof(Point)),
              0);
}

INSTANTIATE_TEST_SUITE_P(Entries, WholeObject,
                         testing::Values(Entries{"-", "170", "80", 0},
                                         Entries{"-12.5", "210", "300", 0},
                                         Entries{"199.9995", "270", "600", 0},
                                         Entries{"0.0025", "210", "300", 0},
                                         Entries{"-0.0000001", "0000000210", "0000000300", 1}));

}  // namespace
