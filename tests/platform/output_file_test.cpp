/*
 * Checks that an output file is written to a temporary file beside its target, and that the target
 * is replaced only at commit. Also checks that create refuses, with an exact message, a missing
 * directory, too little free space, or a directory standing at the target. Each test gets a fresh
 * temporary directory, whose entry count shows whether a temporary file was left behind. Calls run
 * create, then any number of writes, then commit; destroying the file without a commit abandons
 * it.
 */
#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/termination.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Members are initialized in declaration order: dir needs temp, target needs dir and target_text
// needs target, so this order must be kept.
struct OutputFileTest : testing::Test {
    size_t entries() const { return temp.entries(); }
    // Binary mode keeps the text at exactly four bytes on every platform, as the comparisons with
    // "old\n" expect.
    void write_old() { std::ofstream(target, std::ios::binary) << "old\n"; }
    TempDir temp;
    fs::path dir = temp.path();
    fs::path target = dir / "zadudo0.g";
    std::string target_text = path_text(target);
    Termination termination;
};

TEST_F(OutputFileTest, CommitReplacesTheFileOnlyAtTheEnd) {
    write_old();
    OutputFile file(termination);
    std::string error;
    ASSERT_TRUE(file.create(target_text, 0, &error)) << error;
    EXPECT_TRUE(file.write("new\n", 4, &error)) << error;
    EXPECT_EQ(read_file(target), "old\n");
    // Two entries: the old target and the temporary file written beside it.
    EXPECT_EQ(entries(), 2u);
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(read_file(target), "new\n");
    // The temporary is gone after the commit, leaving only the target.
    EXPECT_EQ(entries(), 1u);
}

TEST_F(OutputFileTest, ManyWritesComeOutWholeAndInOrder) {
    OutputFile file(termination);
    std::string error;
    ASSERT_TRUE(file.create(target_text, 0, &error)) << error;
    // Lines of every length up to 63 bytes, several megabytes in all: the
    // buffer is written out many times, mostly in the middle of a line.
    std::string expected;
    for (int i = 0; expected.size() < (size_t{5} << 20); ++i) {
        // Lengths run from 0 to 62 plus the line feed, so lines are 1 to 63 bytes, with letters
        // cycling a to z; the loop stops once 5 << 20 bytes are written.
        std::string line(static_cast<size_t>(i % 63), static_cast<char>('a' + i % 26));
        line += '\n';
        ASSERT_TRUE(file.write(line.data(), line.size(), &error)) << error;
        expected += line;
    }
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(read_file(target), expected);
}

TEST_F(OutputFileTest, AbandonedFileLeavesTheOldOneAndNoTemporary) {
    write_old();
    {
        OutputFile file(termination);
        std::string error;
        ASSERT_TRUE(file.create(target_text, 0, &error));
        // The result is ignored: only the destructor's abandoning of the file is under test.
        file.write("partial", 7, &error);
    }
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(entries(), 1u);
}

// More than the buffer holds, written in pieces that straddle its end.
TEST_F(OutputFileTest, LongWritesArriveWhole) {
    std::string expected;
    OutputFile file(termination);
    std::string error;
    ASSERT_TRUE(file.create(target_text, 0, &error)) << error;
    std::string piece;
    for (int i = 0; i < 300000; ++i) {
        piece = "G1 F300 E" + std::to_string(i) + " X-90.000 Y-35.000\n";
        expected += piece;
        ASSERT_TRUE(file.write(piece.data(), piece.size(), &error)) << error;
    }
    // Checks that the pieces really add up to more than 4 << 20 bytes, so the buffer was passed
    // many times.
    ASSERT_GT(expected.size(), size_t{4} << 20);
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(read_file(target), expected);
}

TEST_F(OutputFileTest, MissingDirectoryIsReported) {
    OutputFile file(termination);
    std::string error;
    EXPECT_FALSE(file.create(path_text(dir / "missing" / "zadudo0.g"), 0, &error));
    EXPECT_EQ(error, "Cannot create a temporary file in " + path_text(dir / "missing") + " for " +
                         path_text(dir / "missing" / "zadudo0.g") + ": No such file or directory");
}

struct RoomCase {
    const char* name;
    bool replacing;
    const char* reason;
};

class NotEnoughRoom : public OutputFileTest, public testing::WithParamInterface<RoomCase> {};

// Refused before anything is written, with what is needed, and the old file kept.
TEST_P(NotEnoughRoom, IsReportedBeforeWriting) {
    if (GetParam().replacing) write_old();
    OutputFile file(termination);
    std::string error;
    // Asks for 4 << 60 bytes, that is 2^62, more than any disk has free.
    EXPECT_FALSE(file.create(target_text, uint64_t{4} << 60, &error));
    const std::string start =
        "Not enough free space for " + target_text + ": " + GetParam().reason + ", and only ";
    // The free amount varies by machine, so only the start and the tail of the message are
    // checked; " MB are free." is 13 characters long.
    EXPECT_EQ(error.rfind(start, 0), 0u) << error;
    EXPECT_EQ(error.substr(error.size() - 13), " MB are free.") << error;
    EXPECT_EQ(read_file(target), GetParam().replacing ? "old\n" : "");
    // In the new case nothing at all was created in the directory, not even a temporary file.
    EXPECT_EQ(entries(), GetParam().replacing ? 1u : 0u);
}

// 2^62 bytes are 4611686018427.39 million bytes, shown rounded up as 4611686018428 MB; only the
// replacing case explains that the old and new files share the disk until the commit.
INSTANTIATE_TEST_SUITE_P(
    Files, NotEnoughRoom,
    testing::Values(RoomCase{"replacing", true,
                             "the new file (4611686018428 MB) is written beside the "
                             "current one until it replaces it"},
                    RoomCase{"new", false, "4611686018428 MB are needed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputFileTest, ADirectoryInTheWayIsRefusedBeforeWriting) {
    fs::create_directory(target);
    OutputFile file(termination);
    std::string error;
    EXPECT_FALSE(file.create(target_text, 0, &error));
    EXPECT_EQ(error, "Cannot create " + target_text + ": Is a directory");
    EXPECT_TRUE(fs::is_directory(target));
    // The one entry is the directory itself.
    EXPECT_EQ(entries(), 1u);
}

}  // namespace
