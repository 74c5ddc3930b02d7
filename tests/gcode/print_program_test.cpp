/*
 * Runs the print program's first section, its second section stage by stage, and single blocks
 * into test sinks, then checks the emitted G-code: line counts, line kinds, exact text at fixed
 * line numbers, final E and Z, and how ties are rounded. A Program bundles the entry texts, a
 * collecting sink, the emitter writing into it and a built path set. Second-section tests start
 * from the state print_first_section leaves behind. Because the second section is millions of
 * lines long, section_pass() writes it once per process through a SwitchedSink, a BandCycleWatch
 * and a SectionReader, which keep only counts and the lines the checks name. Every SecondSection
 * test reads that shared result.
 */
#include "gcode/print_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gcode/emitter.h"
#include "gcode/path_set.h"
#include "gcode/print_blocks.h"
#include "support/line_kinds.h"

namespace {

// Builds entry texts with the heat fixed at 210. strcpy does not check lengths, so z and speed
// must fit their arrays in EntryTexts.
EntryTexts make_texts(const char* z, const char* speed) {
    EntryTexts t;
    std::strcpy(t.z_start_text, z);
    std::strcpy(t.heat_temp_text, "210");
    std::strcpy(t.speed_text, speed);
    return t;
}

// Declaration order matters: emitter is built from texts and sink, so both are declared, and
// therefore constructed, before it. paths is built in the constructor body, once every member
// exists. The defaults give z_start 0 and speed 300, which the exact line texts below assume.
struct Program {
    explicit Program(const char* z = "0", const char* speed = "300")
        : texts(make_texts(z, speed)), emitter(texts, sink) {
        build_path_set(paths);
    }
    EntryTexts texts;
    CollectingSink sink;
    GcodeEmitter emitter;
    VisorPathSet paths;
};

// Counts lines per kind over the indexes from `from` up to min(to, size). A default call therefore
// covers every line, and a `from` past the end gives an empty map.
std::map<std::string, long> kinds_of(const std::vector<std::string>& lines, size_t from = 0,
                                     size_t to = SIZE_MAX) {
    std::map<std::string, long> kinds;
    for (size_t i = from; i < std::min(to, lines.size()); ++i) ++kinds[line_kind(lines[i])];
    return kinds;
}

// An E value that lies exactly half-way between two three-decimal results.
class TieCountingSink : public LineSink {
public:
    // Holds a reference to the caller's pointer rather than its value. The emitter can then be
    // created after this sink and assigned to that pointer before the first line is sent.
    explicit TieCountingSink(const GcodeEmitter*& emitter) : emitter_(emitter) {}
    void send_line(const char* text, size_t length) override {
        const std::string line(text, length);
        // Lines with no E word are skipped.
        if (line.find(" E") == std::string::npos && line.rfind("G1 E", 0) != 0) return;
        // Reads the emitter's E at the moment the line is sent, scaled to thousandths. A
        // fractional part of exactly 0.5 means the value lies on a tie between two three-decimal
        // texts.
        const double scaled = static_cast<double>(emitter_->extrusion_e()) * 1000.0;  // exact
        // For example, E 171.1875 scales to 171187.5, so its line is recorded as a tie.
        if (scaled - std::floor(scaled) == 0.5) ties.push_back(line);
    }
    std::vector<std::string> ties;

private:
    const GcodeEmitter*& emitter_;
};

TEST(FirstSection, LinesByKind) {
    Program p;
    print_first_section(p.emitter, p.paths);
    const std::map<std::string, long> expected = {{"G1 F E X Y", 37520}, {"G1 F E X", 28420},
                                                  {"G1 Z", 126},         {"G1 E", 2},
                                                  {"G1 Y", 4},           {"G1 F X Y Z", 3}};
    // The six kind counts above add up to 66075, the total checked here.
    EXPECT_EQ(p.sink.lines.size(), 66075u);
    EXPECT_EQ(kinds_of(p.sink.lines), expected);
    // E and Z are compared exactly, with no tolerance.
    EXPECT_EQ(p.emitter.extrusion_e(), 791.532349f);
    EXPECT_EQ(p.emitter.current_z(), 0.0f);
}

TEST(FirstSection, Checkpoints) {
    Program p;
    print_first_section(p.emitter, p.paths);
    const struct {
        size_t line;
        const char* text;
    } checkpoints[] = {
        {1, "G1 F300 E0.012 X-90.000 Y-35.000"},
        {4021, "G1 Z0.100"},
        {4022, "G1 Z0.200"},
        {4023, "G1 Z0.300"},
        {4024, "G1 Z0.350"},
        {4025, "G1 Z0.450"},
        {4026, "G1 Z0.550"},
        {18796, "G1 Z3.300"},
        {18797, "G1 E224.074"},
        {18798, "G1 F300 X90.000 Y-35.000 Z0.000"},
        {18799, "G1 F300 E224.986 X90.000 Y-35.000"},
        {37595, "G1 E449.520"},
        {37596, "G1 F300 X-70.000 Y74.000 Z0.000"},
        {37597, "G1 F300 E449.982 X-71.000"},
        {43292, "G1 Z0.000"},
        {43293, "G1 Y73.200"},
        {66074, "G1 F300 E791.532 X-71.000"},
        {66075, "G1 F300 X-70.000 Y74.000 Z0.000"},
    };
    // Checkpoint numbers count from 1, hence line - 1. Every stored line keeps its newline.
    for (const auto& c : checkpoints) {
        EXPECT_EQ(p.sink.lines[c.line - 1], std::string(c.text) + "\n") << "line " << c.line;
    }
}

TEST(FirstSection, EveryRailSweepPassesZeroThroughTheDeadBand) {
    Program p;
    print_first_section(p.emitter, p.paths);
    int sweeps = 0;
    for (size_t i = 37596; i + 1420 < p.sink.lines.size(); ++i) {
        const std::string& first = p.sink.lines[i];
        // Only a line of this kind can start a sweep; any other line is stepped over one at a
        // time.
        if (line_kind(first) != "G1 F E X") continue;
        // A sweep that starts at X-71.000 runs forward. After 710 lines it reaches X0.000, which
        // implies steps of 71 / 710 = 0.1.
        const bool forward = first.find(" X-71.000\n") != std::string::npos;
        // For a backward sweep, zero sits 710 lines before its last line at i + 1420, which is the
        // same index, i + 710.
        const std::string& at_711 = p.sink.lines[forward ? i + 710 : i + 1420 - 710];
        EXPECT_NE(at_711.find(" X0.000\n"), std::string::npos) << at_711;
        // In both directions, the line on the negative side of zero reads X-0.101 and the one on
        // the positive side reads X0.099, rather than a symmetric 0.100.
        EXPECT_NE(p.sink.lines[forward ? i + 709 : i + 711].find(" X-0.101\n"), std::string::npos);
        EXPECT_NE(p.sink.lines[forward ? i + 711 : i + 709].find(" X0.099\n"), std::string::npos);
        ++sweeps;
        // Together with the loop's ++i, this moves to i + 1421, the line after the sweep's 1421
        // lines.
        i += 1420;
    }
    EXPECT_EQ(sweeps, 20);
}

TEST(FirstSection, PostPassPositions) {
    Program p;
    print_first_section(p.emitter, p.paths);
    // First point of each pass of the left post's first layer: stored order, then reversed, ...
    const char* lower_first_layer[] = {"X-90.000 Y-35.000", "X-89.240 Y31.900",
                                       "X-88.480 Y-35.000", "X-87.720 Y31.900",
                                       "X-86.960 Y-35.000", "X-86.200 Y31.900"};
    for (int pass = 0; pass < 6; ++pass) {
        EXPECT_NE(p.sink.lines[pass * 670].find(lower_first_layer[pass]), std::string::npos)
            << pass;
    }
    // The second layer starts where the first ended, then steps back.
    EXPECT_NE(p.sink.lines[6 * 670 + 6].find("X-86.200 Y-35.000"), std::string::npos);
    // The upper stage starts one step further in.
    EXPECT_NE(p.sink.lines[8052].find("X-89.240 Y-35.000"), std::string::npos);
}

TEST(FirstSection, NineteenTiesRoundToEven) {
    // The sink needs the emitter to read E, but the emitter needs the sink to be built. So the
    // sink takes this pointer by reference, and the pointer is set once the emitter exists, before
    // any line is sent.
    const GcodeEmitter* watched = nullptr;
    TieCountingSink sink(watched);
    EntryTexts texts;
    std::strcpy(texts.speed_text, "300");
    GcodeEmitter emitter(texts, sink);
    watched = &emitter;
    VisorPathSet paths;
    build_path_set(paths);
    print_first_section(emitter, paths);
    // Nineteen E values sit exactly on a half-thousandth. The first two show rounding to even:
    // 171.1875 is written 171.188 and 220.3125 is written 220.312, even last digit in both. The
    // trailing space in each search makes sure the number ends there.
    ASSERT_EQ(sink.ties.size(), 19u);
    EXPECT_NE(sink.ties[0].find("E171.188 "), std::string::npos) << sink.ties[0];
    EXPECT_NE(sink.ties[1].find("E220.312 "), std::string::npos) << sink.ties[1];
}

TEST(FirstSection, TravelZComesFromTheStoredFloat) {
    const struct {
        const char* z;
        const char* travel_z;
    } cases[] = {{"0.0025", " Z0.002\n"}, {"199.9995", " Z199.999\n"}, {"-12.5", " Z-12.500\n"}};
    for (const auto& c : cases) {
        // The speed "0300" checks that the feed-rate text is written as entered, leading zero
        // included. Meanwhile the line count and final E must stay what they are with z 0.
        Program p(c.z, "0300");
        print_first_section(p.emitter, p.paths);
        int travels = 0;
        for (const std::string& line : p.sink.lines) {
            if (line_kind(line) != "G1 F X Y Z") continue;
            ++travels;
            EXPECT_EQ(line.substr(line.rfind(" Z")), c.travel_z) << c.z;
            EXPECT_EQ(line.rfind("G1 F0300 ", 0), 0u);
        }
        // The first section has exactly three lines of the travel kind G1 F X Y Z.
        EXPECT_EQ(travels, 3);
        EXPECT_EQ(p.sink.lines.size(), 66075u);
        EXPECT_EQ(p.emitter.extrusion_e(), 791.532349f);
    }
}

struct SecondSection : testing::Test {
    // Runs the first section so that the emitter's E and Z and the paths are as the section leaves
    // them. It then clears the collected lines so tests count only what follows. section_pass()
    // uses its own emitter; p serves the tests that call blocks or shift paths directly.
    void SetUp() override {
        print_first_section(p.emitter, p.paths);
        p.sink.lines.clear();
    }
    Program p;
};

// The lines of the second section as they pass, each read by every check of
// the whole section, none kept but those the checks name.
class SectionReader : public LineSink {
public:
    void send_line(const char* text, size_t length) override {
        const std::string line(text, length);
        // The post-increment reads 0 only on the first line, which is kept whole.
        if (lines++ == 0) first = line;
        last = line;
        const std::string kind = line_kind(line);
        ++kinds[kind];
        if (kind == "G1 E" || kind == "G4 S" || kind == "G1 F X Y Z") outside_moves.push_back(line);
        if (line.rfind("G1 F", 0) == 0) last_move = line;
        // The space required after -0.000 means only an X followed by another word is counted.
        minus_zero_x += line.find(" X-0.000 ") != std::string::npos;
        // This runs before the flag is updated below. That keeps the travel line itself out and
        // collects only the two lines after it.
        if (after_zero_travel.size() < 2 && saw_zero_travel) after_zero_travel.push_back(line);
        saw_zero_travel = saw_zero_travel || line == "G1 F300 X-0.100\n";
        // Any line that is not a G1 Z line ends the current run of falling Z lines.
        if (line.rfind("G1 Z", 0) != 0) {
            z_run = 0;
            return;
        }
        stage_last_z = line;
        // Parses the number that follows "G1 Z", from the fifth character on.
        const double z = std::stod(line.substr(4));
        // A Z line lower than the one before extends the run; otherwise a new run of 1 starts.
        // Example: Z 0.3, 0.2, 0.1 gives runs 1, 2, 3, and a following 0.2 restarts at 1.
        z_run = (z_run > 0 && z < previous_z) ? z_run + 1 : 1;
        previous_z = z;
        longest_z_run = std::max(longest_z_run, z_run);
    }
    size_t lines = 0;
    std::string first;
    std::string last;
    std::map<std::string, long> kinds;
    std::vector<std::string> outside_moves;  // E lines, dwells and the stage 10 travel
    std::string last_move;                   // the last line that sets a feed rate
    long minus_zero_x = 0;
    bool saw_zero_travel = false;                // "G1 F300 X-0.100" went by
    std::vector<std::string> after_zero_travel;  // the two lines after its first
    std::string stage_last_z;                    // the last "G1 Z" line since it was cleared
    size_t longest_z_run = 0;                    // the most "G1 Z" lines in a row, each lower

private:
    // A value of 0 means the previous line was not a G1 Z line, so the next Z line starts a run of
    // 1 whatever previous_z holds.
    size_t z_run = 0;
    double previous_z = 0;
};

// Hands each line on to `to`, or drops it while there is none.
struct SwitchedSink : LineSink {
    void send_line(const char* text, size_t length) override {
        // While `to` is null the line is dropped. section_pass() sets it after the first section,
        // so only second-section lines reach the reader.
        if (to) to->send_line(text, length);
    }
    LineSink* to = nullptr;
};

// Compares the raw bytes of the first 701 points of both front paths, so equality is bit for bit:
// 0.0 and -0.0 differ here even though they compare equal as floats. Both paths must hold at least
// 701 points.
bool same_front(const VisorPathSet& a, const VisorPathSet& b) {
    return std::memcmp(a.front_left.points.data(), b.front_left.points.data(),
                       701 * sizeof(Point)) == 0 &&
           std::memcmp(a.front_right.points.data(), b.front_right.points.data(),
                       701 * sizeof(Point)) == 0;
}

// The band cycles of the front band stages, as their lines pass: each cycle
// ends with two lifts of four "G1 Z" lines, the band's only Z lines, so that
// after every eighth the cycle has made all its shifts of the front paths,
// which must have come back bit for bit as they were before the section.
class BandCycleWatch : public LineSink {
public:
    // built_ is a copy of the paths taken when the watch is made, which is after the first
    // section. Every band cycle is compared against it.
    BandCycleWatch(LineSink& to, const VisorPathSet& paths)
        : to_(to), paths_(paths), built_(paths) {}
    void send_line(const char* text, size_t length) override {
        // Each line is passed on before anything else, whether or not a band stage is running.
        to_.send_line(text, length);
        // Outside band stages, and for lines not starting with G1 Z, only the forwarding happens.
        // The length check keeps memcmp within the text.
        if (!in_band || length < 4 || std::memcmp(text, "G1 Z", 4) != 0) return;
        // Eight Z lines, two lifts of four, end one cycle. z_lines_ is never reset between stages,
        // so cycle boundaries stay aligned only while every band stage emits whole cycles.
        if (++z_lines_ % 8 != 0) return;
        ++cycles;
        // moved++ == 0 is true only on the first mismatch, so first_moved keeps that cycle's
        // number.
        if (!same_front(paths_, built_) && moved++ == 0) first_moved = cycles;
    }
    bool in_band = false;  // in stage 1, 11 or 12
    int cycles = 0;        // band cycles ended
    int moved = 0;         // of which the front paths had not come back
    int first_moved = 0;   // the first of those, counted from 1

private:
    LineSink& to_;
    const VisorPathSet& paths_;
    const VisorPathSet built_;
    long z_lines_ = 0;
};

// The whole second section after the first, with z_start 0 and speed 300,
// written stage by stage as print_second_section() does: once per test
// process, for every check that reads all of it.
struct SectionPass {
    SectionReader reader;
    // Indexed by stage - 1; stages run from 1 to SECOND_SECTION_STAGES.
    size_t stage_lines[SECOND_SECTION_STAGES] = {};
    std::string stage_last_z[SECOND_SECTION_STAGES];
    float final_e = 0.0f;
    float final_z = 0.0f;
    int band_cycles = 0;
    int band_cycles_moved = 0;
    int first_band_cycle_moved = 0;
};

const SectionPass& section_pass() {
    // A function-local static is initialised once, on the first call. The 3692300-line section is
    // therefore written a single time, however many tests read it.
    static const SectionPass pass = [] {
        SectionPass made;
        const EntryTexts texts = make_texts("0", "300");
        SwitchedSink sink;  // the first section's lines go nowhere
        GcodeEmitter emitter(texts, sink);
        VisorPathSet paths;
        build_path_set(paths);
        print_first_section(emitter, paths);
        // The watch is made only after the first section has run, so its copy of the paths is
        // exactly as that section left them.
        BandCycleWatch watch(made.reader, paths);
        sink.to = &watch;
        for (int stage = 1; stage <= SECOND_SECTION_STAGES; ++stage) {
            const size_t before = made.reader.lines;
            // Cleared for each stage so that the reader's stage_last_z ends up holding this
            // stage's last G1 Z line, or stays empty if the stage has none.
            made.reader.stage_last_z.clear();
            // Only stages 1, 11 and 12 have their Z lines counted as band cycles.
            watch.in_band = stage == 1 || stage == 11 || stage == 12;
            print_second_section_stage(stage, emitter, paths);
            // A stage's line count is the reader's counter after the stage minus its value before.
            made.stage_lines[stage - 1] = made.reader.lines - before;
            made.stage_last_z[stage - 1] = made.reader.stage_last_z;
        }
        made.final_e = emitter.extrusion_e();
        made.final_z = emitter.current_z();
        made.band_cycles = watch.cycles;
        made.band_cycles_moved = watch.moved;
        made.first_band_cycle_moved = watch.first_moved;
        return made;
    }();
    return pass;
}

TEST_F(SecondSection, StagesLinesAndHeights) {
    const struct {
        size_t lines;
        const char* last_z_line;  // the stage's last "G1 Z" line, with z_start 0
    } stages[SECOND_SECTION_STAGES] = {{159616, "G1 Z5.600\n"},
                                       {256523, "G1 Z48.200\n"},
                                       {1827, "G1 Z5.600\n"},
                                       {3, nullptr},
                                       {256523, nullptr},
                                       {2832, nullptr},
                                       {3, nullptr},
                                       {65959, nullptr},
                                       {85, "G1 Z48.500\n"},
                                       {4, nullptr},
                                       {99760, "G1 Z52.000\n"},
                                       {2849165, "G1 Z194.103\n"}};
    const SectionPass& pass = section_pass();
    for (int stage = 1; stage <= SECOND_SECTION_STAGES; ++stage) {
        EXPECT_EQ(pass.stage_lines[stage - 1], stages[stage - 1].lines) << "stage " << stage;
        // Stages with a null last_z_line are not checked for a Z line.
        if (const char* z = stages[stage - 1].last_z_line) {
            EXPECT_EQ(pass.stage_last_z[stage - 1], z) << "stage " << stage;
        }
    }
    // The twelve stage counts add up to 3692300, and so do the eight kind counts below.
    EXPECT_EQ(pass.reader.lines, 3692300u);
    EXPECT_EQ(pass.final_e, 44206.69140625f);
    EXPECT_EQ(pass.final_z, 194.10335f);
    const std::map<std::string, long> kinds = {
        {"G1 F E X Y", 3176568}, {"G1 F E Y", 508054}, {"G1 Z", 3861}, {"G1 F X", 2102},
        {"G1 F Y", 1704},        {"G1 E", 7},          {"G4 S", 3},    {"G1 F X Y Z", 1}};
    EXPECT_EQ(pass.reader.kinds, kinds);
}

TEST_F(SecondSection, Checkpoints) {
    const SectionReader& lines = section_pass().reader;
    // The first line continues E from the first section's 791.532, at 791.544.
    EXPECT_EQ(lines.first, "G1 F300 E791.544 Y74.000\n");
    EXPECT_EQ(lines.last, "G1 Z194.103\n");
    const std::vector<std::string> expected = {
        "G1 E5800.539\n", "G4 S2\n",        "G1 E5801.938\n",
        "G1 E8898.354\n", "G1 E8899.354\n", "G4 S2\n",
        "G1 E8900.354\n", "G1 E9668.327\n", "G1 F300 X-70.000 Y74.000 Z48.500\n",
        "G4 S60\n",       "G1 E9668.427\n"};
    // Eleven lines: seven G1 E, three G4 S and the one travel, matching those kinds' counts in
    // StagesLinesAndHeights.
    EXPECT_EQ(lines.outside_moves, expected);
    EXPECT_EQ(lines.last_move, "G1 F300 E44206.691 X-70.000 Y-74.000\n");
    EXPECT_EQ(lines.minus_zero_x, 2160);
}

TEST_F(SecondSection, TravelsThroughZeroAndTheLongestZRun) {
    const SectionReader& lines = section_pass().reader;
    ASSERT_TRUE(lines.saw_zero_travel);
    ASSERT_EQ(lines.after_zero_travel.size(), 2u);
    EXPECT_EQ(lines.after_zero_travel[0], "G1 F300 X0.000\n");
    EXPECT_EQ(lines.after_zero_travel[1], "G1 F300 X0.100\n");
    // 426 falling Z lines in a row, the same count z_return produces in BlockLineCounts.
    EXPECT_EQ(lines.longest_z_run, 426u);
}

TEST_F(SecondSection, FrontPathsComeBackBitForBitAfterEveryBandCycle) {
    // Stage 1: 8 cycles of 1.0 with the side passes; stage 11: 5 of 0.76 with
    // them; stage 12: 203 of 0.76 without.
    const SectionPass& pass = section_pass();
    // Each of the 216 cycles must leave the front paths bit for bit as they were after the first
    // section. The failure message names the first cycle that did not.
    EXPECT_EQ(pass.band_cycles, 8 + 5 + 203);
    EXPECT_EQ(pass.band_cycles_moved, 0) << "first at cycle " << pass.first_band_cycle_moved;
    // A copy of the fixture's paths as the first section left them, taken before the shift.
    const VisorPathSet built = p.paths;
    // Each pass of 0.76 moves every front point by exactly the same amount.
    p.paths.front_left.shift_y(0.76f);
    // The difference is taken in double so the float rounding of each shifted y stays visible. All
    // 701 points must move by exactly that same value, not merely by about 0.76.
    for (size_t i = 0; i < 701; ++i) {
        EXPECT_EQ(
            static_cast<double>(p.paths.front_left.points[i].y) - built.front_left.points[i].y,
            0.7600021362304688);
    }
}

TEST_F(SecondSection, BlockLineCounts) {
    const struct {
        const char* name;
        std::function<void()> block;
        size_t lines;
    } blocks[] = {
        {"band_lift", [&] { band_lift(p.emitter); }, 4},
        {"band_sweep_out", [&] { band_sweep_out(p.emitter, p.paths, 1.0f); }, 7010},
        {"band_sweep_back", [&] { band_sweep_back(p.emitter, p.paths, 1.0f); }, 7010},
        {"band_cycle walls", [&] { band_cycle(p.emitter, p.paths, 1.0f, true); }, 19952},
        {"band_cycle", [&] { band_cycle(p.emitter, p.paths, 0.76f, false); }, 14028},
        {"corner_layer",
         [&] {
             corner_layer(p.emitter, p.paths, p.paths.corner_left_outer, p.paths.corner_left_inner);
         },
         3613},
        {"z_return", [&] { z_return(p.emitter); }, 426},
        {"nose_layer", [&] { nose_layer(p.emitter, p.paths); }, 929},
    };
    // The blocks run in order on the same emitter and paths, continuing from the first section and
    // from every earlier block. Only the collected lines are cleared between them.
    for (const auto& b : blocks) {
        p.sink.lines.clear();
        b.block();
        // The counts fit together: 7010 + 7010 + 4 + 4 = 14028 for band_cycle without side passes,
        // and the side passes add 5924 more lines.
        EXPECT_EQ(p.sink.lines.size(), b.lines) << b.name;
    }
}

}  // namespace
