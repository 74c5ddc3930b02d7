// The Windows lock file beside the output: what else holds its name.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/output/output_messages.h"
#include "platform/output/win32/output_file_win32_fixture.h"

namespace fs = std::filesystem;

namespace {

// Whatever holds the lock file's name, other than another run, is named in
// the result, which goes on unlocked and leaves it as it was.
struct WindowsLockCase {
    const char* name;
    bool folder;        // a folder at the lock file's name, else a file held open
    const char* cause;  // "@" stands for the lock file's path
};

class OutputFileLockName : public OutputFileWin32,
                           public testing::WithParamInterface<WindowsLockCase> {};

TEST_P(OutputFileLockName, TakenBySomethingElseIsNamed) {
    write_old();
    const fs::path lock = dir / ".zadudo0.g.visor-lock";
    HANDLE held = INVALID_HANDLE_VALUE;
    if (GetParam().folder) {
        fs::create_directory(lock);
    } else {
        std::ofstream(lock, std::ios::binary) << "theirs\n";
        held = CreateFileW(lock.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    const bool created = file.create(target_text, 0, &error);
    const bool committed = created && file.write("new\n", 4, &error) && file.commit(&error);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    ASSERT_TRUE(committed) << error;
    std::string cause = GetParam().cause;
    cause.replace(cause.find('@'), 1, path_text(lock));
    EXPECT_EQ(file.notes(), std::vector<std::string>{not_locked_note(target_text, cause)});
    EXPECT_EQ(read_file(target), "new\n");
    if (GetParam().folder) {
        EXPECT_TRUE(fs::is_directory(lock));
    } else {
        EXPECT_EQ(read_file(lock), "theirs\n");
    }
    EXPECT_EQ(entries(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, OutputFileLockName,
    testing::Values(
        WindowsLockCase{"folder", true, "the name of its lock file, @, is taken by a folder"},
        WindowsLockCase{"held_open", false, "its lock file @ is open in another program"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file with content at the lock file's name is someone's: the run locks it
// all the same, keeping a second run out, and leaves it as it was.
TEST_F(OutputFileWin32, AFileWithContentAtTheLockNameIsLockedAndKept) {
    const fs::path lock = dir / ".zadudo0.g.visor-lock";
    std::ofstream(lock, std::ios::binary) << "theirs\n";
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(file.create(target_text, 0, &error)) << error;
    OutputFile second(termination, TEST_OWNER);
    std::string refused;
    EXPECT_FALSE(second.create(target_text, 0, &refused));
    EXPECT_EQ(refused, "Cannot create " + target_text +
                           ": another run or another program holds its lock file " +
                           path_text(lock) + ".");
    ASSERT_TRUE(file.write("new\n", 4, &error) && file.commit(&error)) << error;
    EXPECT_TRUE(file.notes().empty());
    EXPECT_EQ(read_file(lock), "theirs\n");
    EXPECT_EQ(read_file(target), "new\n");
}

}  // namespace
