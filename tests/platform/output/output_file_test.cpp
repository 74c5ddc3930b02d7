#include "platform/output/output_file.h"
#include "platform/output/test_owner.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/process/termination.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct OutputFileTest : testing::Test {
    size_t entries() const { return temp.entries(); }
    // The temporary files beside the target.
    size_t temporary_files() const {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = path_text(entry.path().filename());
            count += name.rfind(".zadudo0.g.visor-tmp-", 0) == 0;
        }
        return count;
    }
    // Every file in the folder, by name, and what it holds.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::directory_iterator(dir))
            found[path_text(entry.path().filename())] = read_file(entry.path());
        return found;
    }
    void write_old() { std::ofstream(target, std::ios::binary) << "old\n"; }
    TempDir temp;
    fs::path dir = temp.path();
    fs::path target = dir / "zadudo0.g";
    std::string target_text = path_text(target);
    Termination termination;
};

TEST_F(OutputFileTest, CommitReplacesTheFileOnlyAtTheEnd) {
    write_old();
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(file.create(target_text, 0, &error)) << error;
    EXPECT_TRUE(file.write("new\n", 4, &error)) << error;
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(temporary_files(), 1u);
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(OutputFileTest, ManyWritesComeOutWholeAndInOrder) {
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(file.create(target_text, 0, &error)) << error;
    // Lines of every length up to 63 bytes, several megabytes in all: the
    // buffer is written out many times, mostly in the middle of a line.
    std::string expected;
    for (int i = 0; expected.size() < (size_t{5} << 20); ++i) {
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
        OutputFile file(termination, TEST_OWNER);
        std::string error;
        ASSERT_TRUE(file.create(target_text, 0, &error));
        file.write("partial", 7, &error);
    }
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(entries(), 1u);
}

// More than the buffer holds, written in pieces that straddle its end.
TEST_F(OutputFileTest, LongWritesArriveWhole) {
    std::string expected;
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(file.create(target_text, 0, &error)) << error;
    std::string piece;
    for (int i = 0; i < 300000; ++i) {
        piece = "G1 F300 E" + std::to_string(i) + " X-90.000 Y-35.000\n";
        expected += piece;
        ASSERT_TRUE(file.write(piece.data(), piece.size(), &error)) << error;
    }
    ASSERT_GT(expected.size(), size_t{4} << 20);
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(read_file(target), expected);
}

// In English, the system's reason too, whatever the operator's language.
TEST_F(OutputFileTest, MissingDirectoryIsReported) {
    for (const char* locale : {"C", "fr_FR.UTF-8", "French_France.1252"}) {
        if (!std::setlocale(LC_ALL, locale)) continue;  // not installed
        OutputFile file(termination, TEST_OWNER);
        std::string error;
        EXPECT_FALSE(file.create(path_text(dir / "missing" / "zadudo0.g"), 0, &error));
        EXPECT_EQ(error, "Cannot create a temporary file in " + path_text(dir / "missing") +
                             " for " + path_text(dir / "missing" / "zadudo0.g") +
                             ": No such file or directory")
            << locale;
    }
    std::setlocale(LC_ALL, "C");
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
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    EXPECT_FALSE(file.create(target_text, uint64_t{4} << 60, &error));
    const std::string start =
        "Not enough free space for " + target_text + ": " + GetParam().reason + ", and only ";
    EXPECT_EQ(error.rfind(start, 0), 0u) << error;
    EXPECT_EQ(error.substr(error.size() - 13), " MB are free.") << error;
    EXPECT_EQ(read_file(target), GetParam().replacing ? "old\n" : "");
    EXPECT_EQ(entries(), GetParam().replacing ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotEnoughRoom,
    testing::Values(RoomCase{"replacing", true,
                             "the new file (4611686018428 MB) is written beside the "
                             "current one until it replaces it"},
                    RoomCase{"new", false, "4611686018428 MB are needed"}),
    [](const auto& info) { return std::string(info.param.name); });

// While a run writes a file, another run into it is refused before writing
// and the first completes; a file beside it is free all along, and the file
// itself once the first run has ended or when an earlier run left only its
// lock file. No lock file of the tool's stays behind, and a file of the
// user's whose name looks like one is left as it is.
enum class First { WRITING, COMMITTED, ABANDONED, LOCK_FILE_LEFT, USERS_LOCK };

struct LockCase {
    const char* name;
    First first;
    const char* second_name;  // the second run's file, in the same folder
    bool refused;
    std::map<std::string, std::string> left;  // the folder's files at the end, and what they hold
};

class OutputFileLock : public OutputFileTest, public testing::WithParamInterface<LockCase> {};

TEST_P(OutputFileLock, AnotherRunIntoTheSameFileIsRefusedWhileOneWritesIt) {
    write_old();
    std::string error;
    auto first = std::make_unique<OutputFile>(termination, TEST_OWNER);
    if (GetParam().first == First::LOCK_FILE_LEFT) {
        std::ofstream(dir / ".zadudo0.g.visor-lock", std::ios::binary);
    } else if (GetParam().first == First::USERS_LOCK) {
        std::ofstream(dir / "zadudo0.g.lock", std::ios::binary);
        std::ofstream(dir / ".lock", std::ios::binary);
    } else {
        ASSERT_TRUE(first->create(target_text, 0, &error)) << error;
        ASSERT_TRUE(first->write("first\n", 6, &error)) << error;
    }
    if (GetParam().first == First::COMMITTED) {
        ASSERT_TRUE(first->commit(&error)) << error;
    }
    if (GetParam().first == First::ABANDONED) first.reset();
    if (GetParam().first == First::COMMITTED || GetParam().first == First::ABANDONED) {
        EXPECT_EQ(entries(), 1u) << "the first run left its lock file or temporary file";
    }
    const std::string second_text = path_text(dir / GetParam().second_name);
    OutputFile second(termination, TEST_OWNER);
    EXPECT_EQ(second.create(second_text, 0, &error), !GetParam().refused) << error;
    if (GetParam().refused) {
        // A run's lock file is held as any program may hold it: both are named.
        const std::string busy = "another run or another program holds its lock file " +
                                 path_text(dir / ".zadudo0.g.visor-lock") + ".";
        EXPECT_EQ(error, "Cannot create " + second_text + ": " + busy);
        EXPECT_EQ(read_file(target), "old\n");
    } else {
        ASSERT_TRUE(second.write("second\n", 7, &error)) << error;
        ASSERT_TRUE(second.commit(&error)) << error;
    }
    if (GetParam().first == First::WRITING) {
        ASSERT_TRUE(first->commit(&error)) << error;
    }
    EXPECT_EQ(files(), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, OutputFileLock,
    testing::Values(
        LockCase{"writing", First::WRITING, "zadudo0.g", true, {{"zadudo0.g", "first\n"}}},
        LockCase{"committed", First::COMMITTED, "zadudo0.g", false, {{"zadudo0.g", "second\n"}}},
        LockCase{"abandoned", First::ABANDONED, "zadudo0.g", false, {{"zadudo0.g", "second\n"}}},
        LockCase{"another_file",
                 First::WRITING,
                 "other.g",
                 false,
                 {{"zadudo0.g", "first\n"}, {"other.g", "second\n"}}},
        LockCase{"lock_file_left",
                 First::LOCK_FILE_LEFT,
                 "zadudo0.g",
                 false,
                 {{"zadudo0.g", "second\n"}}},
        LockCase{"users_lock_files",
                 First::USERS_LOCK,
                 "zadudo0.g",
                 false,
                 {{"zadudo0.g", "second\n"}, {"zadudo0.g.lock", ""}, {".lock", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The temporary files that runs ended by force left are removed by the next
// run, which says so; nothing else is touched.
TEST_F(OutputFileTest, TemporaryFilesOfEarlierRunsAreRemovedAndReported) {
    write_old();
    const std::vector<std::pair<const char*, size_t>> left = {
        {".zadudo0.g.visor-tmp-0123abcd", 1500000}, {".zadudo0.g.visor-tmp-fedcba98", 7}};
    // Names that people and other programs use, and the tool's names for other files.
    const std::vector<const char*> kept = {"zadudo0.g.0123abcd.tmp",
                                           ".0badcafe.tmp",
                                           ".lock",
                                           "zadudo0.g.lock",
                                           ".other.g.visor-tmp-0123abcd",
                                           ".zadudo0.g.visor-tmp-0123abc",
                                           ".zadudo0.g.visor-tmp-0123abcd.bak"};
    for (const auto& [name, size] : left) std::ofstream(dir / name) << std::string(size, 'x');
    for (const char* name : kept) std::ofstream(dir / name) << "keep";
    fs::create_directory(dir / ".zadudo0.g.visor-tmp-00000000");
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(file.create(target_text, 0, &error)) << error;
    EXPECT_EQ(
        file.notes(),
        (std::vector<std::string>{"Removed 2 temporary files (1.5 MB) that earlier runs left in " +
                                  path_text(dir) + "."}));
    ASSERT_TRUE(file.commit(&error)) << error;
    for (const auto& [name, size] : left) EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const char* name : kept) EXPECT_EQ(read_file(dir / name), "keep") << name;
    EXPECT_TRUE(fs::is_directory(dir / ".zadudo0.g.visor-tmp-00000000"));
    OutputFile again(termination, TEST_OWNER);
    ASSERT_TRUE(again.create(target_text, 0, &error)) << error;
    EXPECT_TRUE(again.notes().empty()) << "nothing left to remove";
}

TEST_F(OutputFileTest, ADirectoryInTheWayIsRefusedBeforeWriting) {
    fs::create_directory(target);
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    EXPECT_FALSE(file.create(target_text, 0, &error));
    EXPECT_EQ(error, "Cannot create " + target_text + ": Is a directory");
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(entries(), 1u);
}

// Another program's files are named with its word: it removes the temporary
// files its own runs left, not those of another program, and locks the file
// with a lock file of its own.
TEST_F(OutputFileTest, TheOwnersWordNamesItsOwnFilesOnly) {
    write_old();
    std::ofstream(dir / ".zadudo0.g.pr-tmp-0123abcd") << "left";
    std::ofstream(dir / ".zadudo0.g.visor-tmp-0123abcd") << "theirs";
    OutputFile file(termination, OTHER_OWNER);
    std::string error;
    ASSERT_TRUE(file.create(target_text, 0, &error)) << error;
    EXPECT_EQ(file.notes(),
              (std::vector<std::string>{"Removed a temporary file (4 bytes) that an earlier run "
                                        "left in " +
                                        path_text(dir) + "."}));
    const std::map<std::string, std::string> during = files();
    EXPECT_EQ(during.count(".zadudo0.g.pr-lock"), 1u);
    size_t own_temporary = 0;
    for (const auto& [name, content] : during)
        own_temporary += name.rfind(".zadudo0.g.pr-tmp-", 0) == 0;
    EXPECT_EQ(own_temporary, 1u);
    ASSERT_TRUE(file.write("new\n", 4, &error)) << error;
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(files(), (std::map<std::string, std::string>{
                           {"zadudo0.g", "new\n"}, {".zadudo0.g.visor-tmp-0123abcd", "theirs"}}));
}

}  // namespace
