// The output file's Windows side: files that cannot be replaced, the targets
// that are written straight into or refused, and the names the result gives.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/output/output_messages.h"
#include "platform/output/win32/output_file_win32_fixture.h"
#include "support/pseudo_console.h"

namespace fs = std::filesystem;

namespace {

TEST_F(OutputFileWin32, AReadOnlyFileIsRefusedBeforeWriting) {
    write_old();
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    OutputFile file(termination, TEST_OWNER);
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
    OutputFile file(termination, TEST_OWNER);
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
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    if (GetParam().error) {
        // "@" stands for the path given, "#" for its folder, as messages show them.
        std::string expected = GetParam().error;
        const std::string shown = escape_controls(given);
        if (expected.find('#') != std::string::npos)
            expected.replace(expected.find('#'), 1, shown.substr(0, shown.rfind('\\')));
        if (expected.find('@') != std::string::npos) expected.replace(expected.find('@'), 1, shown);
        EXPECT_FALSE(OutputFile::check_folder(given, TEST_OWNER, &error));
        EXPECT_EQ(error, expected);
        EXPECT_FALSE(file.create(given, 0, &error));
        EXPECT_EQ(error, expected);
    } else {
        EXPECT_TRUE(OutputFile::check_folder(given, TEST_OWNER, &error)) << error;
        ASSERT_TRUE(file.create(given, 0, &error)) << error;
        EXPECT_EQ(file.direct(), TargetKind::CHARACTER_DEVICE);
        ASSERT_TRUE(file.write("new\n", 4, &error)) << error;
        ASSERT_TRUE(file.commit(&error)) << error;
        EXPECT_EQ(file.notes(),
                  std::vector<std::string>{direct_write_note(
                      file.absolute_path(), TargetKind::CHARACTER_DEVICE, TEST_OWNER)});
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
    OutputFile file(termination, TEST_OWNER);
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
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(file.create("CON", 0, &error)) << error;
    EXPECT_EQ(file.direct(), TargetKind::CHARACTER_DEVICE);
    ASSERT_TRUE(file.write("G1\r\n", 4, &error)) << error;
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(file.notes(), std::vector<std::string>{direct_write_note(
                                file.absolute_path(), TargetKind::CHARACTER_DEVICE, TEST_OWNER)});
}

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
    OutputFile file(termination, TEST_OWNER);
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

}  // namespace
