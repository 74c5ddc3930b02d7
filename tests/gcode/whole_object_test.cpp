#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gcode/emitter.h"
#include "gcode/path_set.h"
#include "gcode/print_program.h"
#include "support/entry_texts_of.h"
#include "support/line_kinds.h"
#include "support/object_pass.h"
#include "support/sha256.h"
#include "support/time_zone.h"

namespace {

struct Entries {
    const char* z;
    const char* heat;
    const char* speed;
    long long_lines;
};

constexpr Entries LINE_CASES[] = {{"-", "170", "80", 0},
                                  {"-12.5", "210", "300", 0},
                                  {"199.9995", "270", "600", 0},
                                  {"0.0025", "210", "300", 0},
                                  {"-0.0000001", "0000000210", "0000000300", 1}};

const bool LINE_PASSES_PLANNED = [] {
    for (const Entries& e : LINE_CASES)
        plan_pass("WholeObject", {e.z, e.heat, e.speed}, PASS_LINES);
    return true;
}();

class WholeObject : public testing::TestWithParam<Entries> {};

// Every line checked as it passes, none kept.
TEST_P(WholeObject, SameLinesForAnyAcceptedEntries) {
    const ObjectPass& pass =
        object_pass({GetParam().z, GetParam().heat, GetParam().speed}, PASS_LINES);
    EXPECT_EQ(pass.lines, 3758388);
    EXPECT_EQ(pass.unterminated, 0);
    EXPECT_EQ(pass.bad_bytes, 0);
    EXPECT_EQ(pass.longer_than_a_read, GetParam().long_lines);
    EXPECT_EQ(pass.final_e, 44206.69140625f);
    EXPECT_TRUE(pass.paths_kept);
}

INSTANTIATE_TEST_SUITE_P(Entries, WholeObject, testing::ValuesIn(LINE_CASES));

struct PinnedFile {
    const char* z;
    const char* heat;
    const char* speed;
    std::time_t epoch;
    const char* sha256;  // of the whole file, as sha256sum prints it
};

const PinnedFile PINNED_FILES[] = {
    {"0.3", "210", "300", 1700000000,
     "531b690faf9d43d5e965f956c058acf0056f3d52010081514df284f2be4a6ed4"},
    {"-12.5", "170", "80", 0, "9c1bae349a09e3ae7481992dbdc22dfb47fd223699ed1e8edf620994ff512a32"},
    {"-", "0000000270", "600", 1234567890,
     "9f7bd08109caebe9e36c89065a1f21bd5dba5b570f1eaa6fb38e8b63f6e0d3c5"}};

const bool DIGEST_PASSES_PLANNED = [] {
    for (const PinnedFile& f : PINNED_FILES) {
        plan_pass("WholeFile", {f.z, f.heat, f.speed, {}, f.epoch}, PASS_DIGEST);
    }
    return true;
}();

class WholeFile : public testing::TestWithParam<PinnedFile> {};

// Every byte of every line, pinned: any change to the output fails here.
TEST_P(WholeFile, MatchesItsStoredDigest) {
    const PinnedFile& f = GetParam();
    EXPECT_EQ(object_pass({f.z, f.heat, f.speed, {}, f.epoch}, PASS_DIGEST).sha256, f.sha256);
}

INSTANTIATE_TEST_SUITE_P(Entries, WholeFile, testing::ValuesIn(PINNED_FILES));

// Writes `line` with every X and Y number moved by `thousandths`, in decimal:
// the number as written, read as a whole number of thousandths ("-0.000" is
// 0), moved and written again. Comment lines are left as they are; a number
// that is not written with three decimals is counted in `malformed`.
std::string with_xy_moved(std::string_view line, long long thousandths, long& moved,
                          long& malformed) {
    if (line.empty() || line[0] == ';') return std::string(line);
    std::string out;
    size_t at = 0;
    while (at < line.size()) {
        const size_t end = std::min(line.find_first_of(" \n", at), line.size());
        const std::string_view word = line.substr(at, end - at);
        if (word.size() > 1 && (word[0] == 'X' || word[0] == 'Y')) {
            const bool negative = word[1] == '-';
            const std::string_view number = word.substr(negative ? 2 : 1);
            const size_t point = number.find('.');
            if (point == std::string_view::npos || point == 0 || number.size() - point != 4) {
                ++malformed;
            }
            long long value = 0;
            for (char c : number) {
                if (c != '.') value = value * 10 + (c - '0');
            }
            value = (negative ? -value : value) + thousandths;
            char text[32];
            std::snprintf(text, sizeof text, "%c%s%lld.%03lld", word[0], value < 0 ? "-" : "",
                          std::llabs(value) / 1000, std::llabs(value) % 1000);
            out += text;
            ++moved;
        } else {
            out += word;
        }
        if (end < line.size()) out += line[end];
        at = end + 1;
    }
    return out;
}

// The lines of a file written for a bed centred at 0,0, each as it should read
// once moved, kept as a hash.
class MovedLineHashes : public LineSink {
public:
    explicit MovedLineHashes(long long thousandths) : thousandths_(thousandths) {}
    void send_line(const char* text, size_t length) override {
        hashes.push_back(std::hash<std::string>{}(
            with_xy_moved({text, length}, thousandths_, moved_numbers, malformed_numbers)));
    }
    std::vector<size_t> hashes;
    long moved_numbers = 0;
    long malformed_numbers = 0;

private:
    long long thousandths_;
};

// Compares each line of a moved file with the expected line of the same number.
class ComparingSink : public LineSink {
public:
    explicit ComparingSink(const std::vector<size_t>& expected) : expected_(expected) {}
    void send_line(const char* text, size_t length) override {
        const std::string line(text, length);
        if (lines >= expected_.size() || std::hash<std::string>{}(line) != expected_[lines]) {
            if (differing++ == 0) first_difference = std::to_string(lines + 1) + ": " + line;
        }
        ++lines;
    }
    size_t lines = 0;
    long differing = 0;
    std::string first_difference;

private:
    const std::vector<size_t>& expected_;
};

// For a bed centred at 110,110, every line of the whole file is the line
// written for 0,0 with each X and Y moved by exactly 110.000, and nothing else
// changed: Z, E, the feed rate and the line count stay.
TEST(WholeFile, OnABedCentredAt110EveryXAndYMovesBy110) {
    use_utc_time_zone();
    const EntryTexts texts = entry_texts_of("0.3", "210", "300");
    MovedLineHashes centred(110000);
    {
        GcodeEmitter emitter(texts, centred);
        VisorPathSet paths;
        build_path_set(paths);
        write_object(emitter, paths, 1700000000);
    }
    ComparingSink moved(centred.hashes);
    GcodeEmitter emitter(texts, moved, BedCentre{110.0, 110.0});
    VisorPathSet paths;
    build_path_set(paths);
    write_object(emitter, paths, 1700000000);
    EXPECT_EQ(centred.malformed_numbers, 0);
    EXPECT_EQ(centred.moved_numbers, 3244614 + 3723854);  // every X and every Y
    EXPECT_EQ(moved.lines, 3758388u);
    EXPECT_EQ(moved.differing, 0) << "first: " << moved.first_difference;
}

struct KnownDigest {
    std::string message;
    const char* sha256;
};

class Sha256Vectors : public testing::TestWithParam<KnownDigest> {};

// The published test vectors, fed whole and a byte at a time.
TEST_P(Sha256Vectors, GivesThePublishedDigest) {
    Sha256 whole;
    whole.update(GetParam().message.data(), GetParam().message.size());
    EXPECT_EQ(whole.hex_digest(), GetParam().sha256);
    Sha256 bytewise;
    for (char c : GetParam().message) bytewise.update(&c, 1);
    EXPECT_EQ(bytewise.hex_digest(), GetParam().sha256);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Sha256Vectors,
    testing::Values(
        KnownDigest{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        KnownDigest{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        KnownDigest{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                    "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        KnownDigest{std::string(1000, 'a'),
                    "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"}));

}  // namespace
