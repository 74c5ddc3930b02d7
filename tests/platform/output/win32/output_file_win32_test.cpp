// The output file's Windows side: files that cannot be replaced, what the new
// file keeps of the old one, the name it is given, a commit that fails, and
// the removal of the temporary file by a control event.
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

#include "platform/output/output_file.h"
#include "platform/output/win32/sharing_retry.h"
#include "platform/process/termination.h"
#include "platform/terminal/win32/console_control.h"
#include "support/pseudo_console.h"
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

// A file that another program keeps open would make the run fail at its very
// end, whatever that program shares: refused before writing, in the tool's words.
class OutputFileHeldOpen : public OutputFileWin32, public testing::WithParamInterface<DWORD> {};

TEST_P(OutputFileHeldOpen, IsRefusedBeforeWriting) {
    write_old();
    const HANDLE held = hold_old_file(GetParam());
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    OutputFile file(termination);
    std::string error;
    EXPECT_FALSE(file.create(target_text, 0, &error));
    CloseHandle(held);
    EXPECT_EQ(error, target_text + " is open in another program: close it and run again.");
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(entries(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Sharing, OutputFileHeldOpen,
    testing::Values(DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE},
                    DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}));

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
    OutputFile file(termination);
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

// What names no file, a folder, a drive that does not exist and a device are
// told apart before anything is touched: a device is written straight into,
// the rest is refused. "@" stands for the test's folder.
struct TargetCase {
    const char* name;
    const char* given;
    const char* error;  // null: written straight into a character device
};

class OutputFileTargets : public OutputFileWin32, public testing::WithParamInterface<TargetCase> {};

TEST_P(OutputFileTargets, AreWrittenDirectlyOrRefusedBeforeAnything) {
    fs::create_directory(dir / "sub");
    std::string given = GetParam().given;
    if (given[0] == '@') given.replace(0, 1, path_text(dir));
    if (given == "/dev/null" && GetFileAttributesW(L"Z:\\dev") == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "not under wine";
    OutputFile file(termination);
    std::string error;
    if (GetParam().error) {
        // "@" stands for the path given, "#" for its folder, as messages show them.
        std::string expected = GetParam().error;
        const std::string shown = escape_controls(given);
        if (expected.find('#') != std::string::npos)
            expected.replace(expected.find('#'), 1, shown.substr(0, shown.rfind('\\')));
        if (expected.find('@') != std::string::npos) expected.replace(expected.find('@'), 1, shown);
        EXPECT_FALSE(OutputFile::check_folder(given, &error));
        EXPECT_EQ(error, expected);
        EXPECT_FALSE(file.create(given, 0, &error));
        EXPECT_EQ(error, expected);
    } else {
        EXPECT_TRUE(OutputFile::check_folder(given, &error)) << error;
        ASSERT_TRUE(file.create(given, 0, &error)) << error;
        EXPECT_EQ(file.direct(), TargetKind::CHARACTER_DEVICE);
        ASSERT_TRUE(file.write("new\n", 4, &error)) << error;
        ASSERT_TRUE(file.commit(&error)) << error;
        EXPECT_EQ(file.notes(), std::vector<std::string>{direct_write_note(
                                    file.absolute_path(), TargetKind::CHARACTER_DEVICE)});
    }
    EXPECT_EQ(entries(), 1u) << "nothing beside the folder";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OutputFileTargets,
    testing::Values(
        TargetCase{"folder_with_slash", "@/sub/",
                   "Cannot create @: it names a folder, not a file."},
        TargetCase{"folder_with_backslash", "@\\sub\\",
                   "Cannot create @: it names a folder, not a file."},
        TargetCase{"dot", "@\\sub\\.", "Cannot create @: it names a folder, not a file."},
        TargetCase{"dot_dot", "@\\sub\\..", "Cannot create @: it names a folder, not a file."},
        TargetCase{"folder", "@\\sub", "Cannot create @: Is a directory"},
        TargetCase{"missing_drive", "q:b.g", "Cannot create q:b.g: drive Q: does not exist."},
        TargetCase{"control_characters", "@\\no\x1b]0;t\x07\\x.g",
                   "Cannot create a temporary file in # for @: Invalid argument"},
        TargetCase{"nul", "NUL", nullptr}, TargetCase{"nul_with_an_extension", "@\\nul.g", nullptr},
        TargetCase{"device_path", "\\\\.\\NUL", nullptr},
        TargetCase{"unix_device_under_wine", "/dev/null", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A name as long as the systems allow still gets a temporary and a lock file
// of its own beside it, shortened.
TEST_F(OutputFileWin32, ANameOfTheLongestLengthIsWritten) {
    const fs::path longest = dir / std::string(MAX_NAME_BYTES, 'a');
    OutputFile file(termination);
    std::string error;
    ASSERT_TRUE(file.create(path_text(longest), 0, &error)) << error;
    ASSERT_TRUE(file.write("new\n", 4, &error)) << error;
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(read_file(longest), "new\n");
    EXPECT_EQ(entries(), 1u);
}

// CON, in a console, is its screen: written straight into as well.
TEST(OutputFileConsole, ConIsWrittenStraightInto) {
    PseudoConsole pseudo;
    ASSERT_TRUE(pseudo.ready()) << "no pseudo console: " << pseudo.failure();
    Termination termination;
    OutputFile file(termination);
    std::string error;
    ASSERT_TRUE(file.create("CON", 0, &error)) << error;
    EXPECT_EQ(file.direct(), TargetKind::CHARACTER_DEVICE);
    ASSERT_TRUE(file.write("G1\r\n", 4, &error)) << error;
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(file.notes(), std::vector<std::string>{direct_write_note(
                                file.absolute_path(), TargetKind::CHARACTER_DEVICE)});
}

// Whatever holds the lock file's name, other than another run, is named in
// the result, which goes on unlocked and leaves it as it was.
struct LockCase {
    const char* name;
    bool folder;        // a folder at the lock file's name, else a file held open
    const char* cause;  // "@" stands for the lock file's path
};

class OutputFileLockName : public OutputFileWin32, public testing::WithParamInterface<LockCase> {};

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
    OutputFile file(termination);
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
    testing::Values(LockCase{"folder", true, "the name of its lock file, @, is taken by a folder"},
                    LockCase{"held_open", false, "its lock file @ is open in another program"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file with content at the lock file's name is someone's: the run locks it
// all the same, keeping a second run out, and leaves it as it was.
TEST_F(OutputFileWin32, AFileWithContentAtTheLockNameIsLockedAndKept) {
    const fs::path lock = dir / ".zadudo0.g.visor-lock";
    std::ofstream(lock, std::ios::binary) << "theirs\n";
    OutputFile file(termination);
    std::string error;
    ASSERT_TRUE(file.create(target_text, 0, &error)) << error;
    OutputFile second(termination);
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
    OutputFile file(termination);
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

// The result names the file as the system does, where it is: the existing
// file's own name and folder names in full, whatever the case or the short
// names typed.
struct NameCase {
    const char* name;
    const char* given;     // relative to the test's folder; @ stands for its short name
    const char* expected;  // relative to the test's folder, as the result names it
};

class OutputFileNames : public OutputFileWin32, public testing::WithParamInterface<NameCase> {};

TEST_P(OutputFileNames, AreTheSystemsOwn) {
    const fs::path folder = dir / "Impressions du jour";
    fs::create_directory(folder);
    std::ofstream(folder / "zadudo0.g", std::ios::binary) << "old\n";
    wchar_t short_name[MAX_PATH];
    const DWORD n = GetShortPathNameW(folder.c_str(), short_name, MAX_PATH);
    ASSERT_TRUE(n > 0 && n < MAX_PATH);
    const fs::path short_folder = fs::path(short_name).filename();
    ASSERT_NE(short_folder, folder.filename()) << "no short name";
    std::string given = GetParam().given;
    if (given[0] == '@') given.replace(0, 1, path_text(short_folder));
    OutputFile file(termination);
    std::string error;
    ASSERT_TRUE(file.create(path_text(dir / given), 0, &error)) << error;
    ASSERT_TRUE(file.commit(&error)) << error;
    const fs::path expected = (fs::canonical(dir) / GetParam().expected).make_preferred();
    EXPECT_EQ(file.absolute_path(), path_text(expected));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(path_text(entry.path().filename()));
    EXPECT_NE(std::find(names.begin(), names.end(), path_text(expected.filename())), names.end())
        << "the file keeps its name";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OutputFileNames,
    testing::Values(
        NameCase{"as_named", "Impressions du jour/zadudo0.g", "Impressions du jour/zadudo0.g"},
        NameCase{"file_in_other_case", "Impressions du jour/ZADUDO0.G",
                 "Impressions du jour/zadudo0.g"},
        NameCase{"folder_in_other_case", "IMPRESSIONS DU JOUR/zadudo0.g",
                 "Impressions du jour/zadudo0.g"},
        NameCase{"short_folder_name", "@/zadudo0.g", "Impressions du jour/zadudo0.g"},
        NameCase{"new_file_in_a_short_named_folder", "@/new.g", "Impressions du jour/new.g"}),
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
