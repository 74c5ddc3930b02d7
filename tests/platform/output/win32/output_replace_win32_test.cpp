// The end of a Windows run: the replace and its retries, a commit that fails,
// what the new file keeps of the old one, and the removal of the temporary
// file by a control event.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/output/win32/output_file_win32_fixture.h"
#include "platform/output/win32/sharing_retry.h"
#include "platform/terminal/win32/console_control.h"

namespace fs = std::filesystem;

namespace {

// A replace that another program holds up is tried again until it lets go,
// whichever error the system gives for it.
TEST_F(OutputFileWin32, AReplaceWaitsForAProgramThatLetsGo) {
    write_old();
    const fs::path temp_file = dir / "new";
    std::ofstream(temp_file, std::ios::binary) << "new\n";
    HANDLE held = hold_old_file(FILE_SHARE_READ);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    int pauses = 0;
    const unsigned long result = replace_file(temp_file.native(), target.native(), [&] {
        ++pauses;
        CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
    });
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(entries(), 1u);
}

// Held open from the middle of the run: the file cannot be put in place, the
// old one stays and the new one goes.
TEST_F(OutputFileWin32, ACommitThatFailsKeepsTheOldFile) {
    write_old();
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(file.create(target_text, 0, &error)) << error;
    ASSERT_TRUE(file.write("new\n", 4, &error)) << error;
    const HANDLE held = hold_old_file(FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const bool committed = file.commit(&error);
    CloseHandle(held);
    EXPECT_FALSE(committed);
    EXPECT_EQ(error, target_text + " is open in another program: close it and run again.");
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(entries(), 1u);
}

// The permissions (the DACL) of `path` as the system reads them back, in SDDL.
std::string dacl_text(const fs::path& path) {
    PSECURITY_DESCRIPTOR security = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &security) != ERROR_SUCCESS)
        return "unreadable";
    wchar_t* text = nullptr;
    std::string result = "unreadable";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
            security, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        result = path_text(fs::path(text));
        LocalFree(text);
    }
    LocalFree(security);
    return result;
}

// Gives `path` the permissions written in SDDL in `sddl`.
bool set_dacl(const fs::path& path, const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR security = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &security,
                                                              nullptr))
        return false;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(security, &present, &dacl, &defaulted);
    std::wstring name = path.native();
    const DWORD error = SetNamedSecurityInfoW(
        name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
    LocalFree(security);
    return error == ERROR_SUCCESS;
}

// The new file keeps the old one's permissions and its hidden and system
// attributes. Under wine, which keeps permissions as Unix modes, a DACL that
// lets everyone write is one that a new file does not get by itself.
struct KeepCase {
    const char* name;
    const wchar_t* dacl;  // SDDL of the old file's permissions; null: as created
    DWORD attributes;     // of the old file
};

class OutputFileKeeps : public OutputFileWin32, public testing::WithParamInterface<KeepCase> {};

TEST_P(OutputFileKeeps, TheOldFilesPermissionsAndAttributes) {
    write_old();
    if (GetParam().dacl) {
        ASSERT_TRUE(set_dacl(target, GetParam().dacl));
    }
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), GetParam().attributes | FILE_ATTRIBUTE_ARCHIVE));
    const std::string old_dacl = dacl_text(target);
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(file.create(target_text, 0, &error)) << error;
    ASSERT_TRUE(file.write("new\n", 4, &error)) << error;
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(dacl_text(target), old_dacl);
    constexpr DWORD SHOWN = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & SHOWN,
              GetParam().attributes | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(file.notes().empty()) << file.notes().front();
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);  // for the folder's removal
    EXPECT_EQ(entries(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Old, OutputFileKeeps,
                         testing::Values(KeepCase{"as_created", nullptr, 0},
                                         KeepCase{"everyone_may_write", L"D:(A;;FA;;;WD)", 0},
                                         KeepCase{"hidden", nullptr, FILE_ATTRIBUTE_HIDDEN},
                                         KeepCase{"hidden_system_everyone_may_write",
                                                  L"D:(A;;FA;;;WD)",
                                                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}),
                         [](const auto& info) { return std::string(info.param.name); });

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
        auto first = std::make_unique<OutputFile>(termination, TEST_OWNER);
        if (!first->create(path_text(target), 0, &error)) std::_Exit(2);
        first.reset();
        OutputFile second(termination, TEST_OWNER);
        OutputFile third(termination, TEST_OWNER);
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
