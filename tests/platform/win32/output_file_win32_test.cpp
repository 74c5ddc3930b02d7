// The output file's Windows side: files that cannot be replaced, a commit that
// fails, and the removal of the temporary file by a control event.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/output_file.h"
#include "platform/termination.h"
#include "platform/win32/console_control.h"
#include "platform/win32/sharing_retry.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct OutputFileWin32 : testing::Test {
    size_t entries() const { return temp.entries(); }
    void write_old() { std::ofstream(target, std::ios::binary) << "old\n"; }
    // Another program holds the old file open, sharing only `share`.
    HANDLE hold_old_file(DWORD share) {
        return CreateFileW(target.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    TempDir temp;
    fs::path dir = temp.path();
    fs::path target = dir / "zadudo0.g";
    std::string target_text = path_text(target);
    Termination termination;
};

TEST_F(OutputFileWin32, AReadOnlyFileIsRefusedBeforeWriting) {
    write_old();
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    OutputFile file(termination);
    std::string error;
    EXPECT_FALSE(file.create(target_text, 0, &error));
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(error, "Cannot create " + target_text + ": Permission denied");
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(entries(), 1u);
}

// A file that another program keeps open without letting it be replaced would
// make the run fail at its very end: refused before writing.
TEST_F(OutputFileWin32, AFileHeldOpenElsewhereIsRefusedBeforeWriting) {
    write_old();
    const HANDLE held = hold_old_file(FILE_SHARE_READ);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    OutputFile file(termination);
    std::string error;
    EXPECT_FALSE(file.create(target_text, 0, &error));
    CloseHandle(held);
    EXPECT_EQ(error, "Cannot replace " + target_text + ": the file is open in another program.");
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(entries(), 1u);
}

// Held open from the middle of the run: the file cannot be put in place, the
// old one stays and the new one goes.
TEST_F(OutputFileWin32, ACommitThatFailsKeepsTheOldFile) {
    write_old();
    OutputFile file(termination);
    std::string error;
    ASSERT_TRUE(file.create(target_text, 0, &error)) << error;
    ASSERT_TRUE(file.write("new\n", 4, &error)) << error;
    const HANDLE held = hold_old_file(FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const bool committed = file.commit(&error);
    CloseHandle(held);
    EXPECT_FALSE(committed);
    EXPECT_EQ(error.rfind("Cannot replace " + target_text + ": ", 0), 0u) << error;
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(entries(), 1u);
}

// A replace that another program holds up for a moment (a virus scanner, an
// indexer) is tried again; any other failure, or one that lasts, is not.
struct RetryCase {
    const char* name;
    std::vector<DWORD> results;  // of the tries in turn; the last one repeats
    DWORD final_result;
    int tries;
};

class SharingRetry : public testing::TestWithParam<RetryCase> {};

TEST_P(SharingRetry, TriesAgainOnlyWhileTheFileIsShared) {
    int tries = 0;
    int pauses = 0;
    const auto& results = GetParam().results;
    const DWORD result = retry_sharing_violations(
        [&] {
            const size_t at = std::min(static_cast<size_t>(tries), results.size() - 1);
            ++tries;
            return static_cast<unsigned long>(results[at]);
        },
        [&] { ++pauses; }, 5);
    EXPECT_EQ(result, GetParam().final_result);
    EXPECT_EQ(tries, GetParam().tries);
    EXPECT_EQ(pauses, tries - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Results, SharingRetry,
    testing::Values(RetryCase{"at_once", {ERROR_SUCCESS}, ERROR_SUCCESS, 1},
                    RetryCase{"after_a_moment",
                              {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, ERROR_SUCCESS},
                              ERROR_SUCCESS,
                              3},
                    RetryCase{
                        "held_for_good", {ERROR_SHARING_VIOLATION}, ERROR_SHARING_VIOLATION, 5},
                    RetryCase{"denied", {ERROR_ACCESS_DENIED}, ERROR_ACCESS_DENIED, 1},
                    RetryCase{"denied_after_a_moment",
                              {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED},
                              ERROR_ACCESS_DENIED,
                              2}),
    [](const auto& info) { return std::string(info.param.name); });

// A control event removes every temporary file still registered, whichever
// output file was made or destroyed before, open or not. The child of a death
// test runs the test from its start here: the folder has a fixed name.
TEST(OutputFileControlEvent, RemovesTheTemporaryFilesStillInUse) {
    const fs::path dir = fs::temp_directory_path() / "visor_output_file_control_event";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::create_directory(dir);
    const fs::path target = dir / "zadudo0.g";
    std::ofstream(target, std::ios::binary) << "old\n";
    auto child = [&] {
        Termination termination;
        std::string error;
        auto first = std::make_unique<OutputFile>(termination);
        if (!first->create(path_text(target), 0, &error)) std::_Exit(2);
        first.reset();
        OutputFile second(termination);
        OutputFile third(termination);
        if (!second.create(path_text(target), 0, &error) ||
            !third.create(path_text(dir / "other.g"), 0, &error))
            std::_Exit(2);
        second.write("partial", 7, &error);
        end_on_console_control(CTRL_C_EVENT);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(static_cast<int>(CONTROL_EXIT_CODE)), "");
    EXPECT_EQ(read_file(target), "old\n");
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "no temporary file left";
    fs::remove_all(dir, ignored);
}

}  // namespace
