// The output file's names on Windows, as the system takes them: the temporary
// files that killed runs left, whatever the case of their names; the lock
// that a program holds; a file or a device named through "\\.\" or "\\?\".
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/output/output_file.h"
#include "platform/output/win32/output_names_win32.h"
#include "platform/process/termination.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct OutputNamesWin32 : testing::Test {
    TempDir temp;
    fs::path dir = temp.path();
    fs::path target = dir / "zadudo0.g";
    std::string target_text = path_text(target);
    Termination termination;
};

// A file that a run into zadudo0.g may have left, by the name the folder
// shows: removed and reported with its size, or kept.
struct LeftoverCase {
    const char* name;
    const char* file;
    size_t size;
    const char* size_shown;  // null: kept, not the tool's
};

class OutputLeftovers : public OutputNamesWin32,
                        public testing::WithParamInterface<LeftoverCase> {};

TEST_P(OutputLeftovers, AreFoundAsWindowsMatchesNames) {
    std::ofstream(target, std::ios::binary) << "old\n";
    std::ofstream(dir / GetParam().file, std::ios::binary) << std::string(GetParam().size, 'x');
    OutputFile file(termination);
    std::string error;
    ASSERT_TRUE(file.create(target_text, 0, &error)) << error;
    std::vector<std::string> notes;
    if (GetParam().size_shown) {
        notes.push_back("Removed a temporary file (" + std::string(GetParam().size_shown) +
                        ") that an earlier run left in " + path_text(dir) + ".");
    }
    EXPECT_EQ(file.notes(), notes);
    ASSERT_TRUE(file.write("new\n", 4, &error) && file.commit(&error)) << error;
    EXPECT_EQ(fs::exists(dir / GetParam().file), GetParam().size_shown == nullptr);
    EXPECT_EQ(read_file(target), "new\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputLeftovers,
    testing::Values(
        LeftoverCase{"nine_bytes", ".zadudo0.g.visor-tmp-deadbeef", 9, "9 bytes"},
        LeftoverCase{"one_byte", ".zadudo0.g.visor-tmp-00000001", 1, "1 byte"},
        LeftoverCase{"empty", ".zadudo0.g.visor-tmp-00000000", 0, "0 bytes"},
        LeftoverCase{"just_under_a_megabyte", ".zadudo0.g.visor-tmp-0badcafe", 999999,
                     "999999 bytes"},
        LeftoverCase{"megabytes_to_a_tenth", ".zadudo0.g.visor-tmp-0badcafe", 2349999, "2.3 MB"},
        LeftoverCase{"upper_case_digits", ".zadudo0.g.visor-tmp-DEADBEEF", 9, "9 bytes"},
        LeftoverCase{"name_in_upper_case", ".ZADUDO0.G.visor-tmp-0123abcd", 9, "9 bytes"},
        LeftoverCase{"every_part_in_another_case", ".Zadudo0.G.VISOR-TMP-0123AbCd", 9, "9 bytes"},
        LeftoverCase{"not_a_digit", ".zadudo0.g.visor-tmp-deadbeeg", 9, nullptr},
        LeftoverCase{"a_digit_short", ".zadudo0.g.visor-tmp-deadbee", 9, nullptr},
        LeftoverCase{"a_digit_more", ".zadudo0.g.visor-tmp-deadbeef0", 9, nullptr},
        LeftoverCase{"another_target", ".zadudo0.gx.visor-tmp-deadbeef", 9, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The target's name in another case: its own temporary files, whatever the
// case they were made in, and none of another name's.
TEST(TemporaryNameOf, IgnoresCaseOnly) {
    EXPECT_TRUE(is_temporary_name_of(L".zadudo0.g.visor-tmp-0123abcd", "ZADUDO0.G"));
    EXPECT_TRUE(
        is_temporary_name_of(L".\u00c9T\u00c9.G.visor-tmp-0123ABCD", "\xc3\xa9t\xc3\xa9.g"));
    EXPECT_FALSE(is_temporary_name_of(L".zadudo1.g.visor-tmp-0123abcd", "zadudo0.g"));
    EXPECT_FALSE(is_temporary_name_of(L".zadudo0.g.visor-lock", "zadudo0.g"));
}

// A program that holds the lock file sharing nothing is, as far as can be
// told, another run: the run is refused, naming both.
TEST_F(OutputNamesWin32, ALockFileHeldWithoutSharingRefusesTheRun) {
    std::ofstream(target, std::ios::binary) << "old\n";
    const fs::path lock = dir / ".zadudo0.g.visor-lock";
    const HANDLE held =
        CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    OutputFile file(termination);
    std::string error;
    const bool created = file.create(target_text, 0, &error);
    CloseHandle(held);
    EXPECT_FALSE(created);
    EXPECT_EQ(error, "Cannot create " + target_text +
                         ": another run or another program holds its lock file " + path_text(lock) +
                         ".");
    EXPECT_EQ(read_file(target), "old\n");
}

// A path through "\\.\" or "\\?\" that names a file is that file, replaced as
// any other; one that names a device is the device. "@" stands for the test's
// folder.
struct NamespaceCase {
    const char* name;
    const char* given;
    const char* error;  // null: written; "@" in it stands for the path given
    TargetKind direct;  // MISSING: a file under a temporary name
};

class OutputNamespacePaths : public OutputNamesWin32,
                             public testing::WithParamInterface<NamespaceCase> {};

TEST_P(OutputNamespacePaths, AreWhatTheyName) {
    std::ofstream(target, std::ios::binary) << "old\n";
    fs::create_directory(dir / "sub");
    std::string given = GetParam().given;
    if (given.find('@') != std::string::npos) given.replace(given.find('@'), 1, path_text(dir));
    OutputFile file(termination);
    std::string error;
    if (GetParam().error) {
        std::string expected = GetParam().error;
        expected.replace(expected.find('@'), 1, given);
        EXPECT_FALSE(OutputFile::check_folder(given, &error));
        EXPECT_EQ(error, expected);
        EXPECT_FALSE(file.create(given, 0, &error));
        EXPECT_EQ(error, expected);
        EXPECT_EQ(read_file(target), "old\n");
    } else {
        EXPECT_TRUE(OutputFile::check_folder(given, &error)) << error;
        ASSERT_TRUE(file.create(given, 0, &error)) << error;
        EXPECT_EQ(file.direct(), GetParam().direct);
        ASSERT_TRUE(file.write("new\n", 4, &error) && file.commit(&error)) << error;
        if (GetParam().direct == TargetKind::MISSING) {
            EXPECT_EQ(read_file(target), "new\n");
            EXPECT_TRUE(file.notes().empty()) << file.notes().front();
        } else {
            EXPECT_EQ(read_file(target), "old\n");
        }
    }
    EXPECT_EQ(temp.entries(), 2u) << "nothing beside the file and the folder";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OutputNamespacePaths,
    testing::Values(NamespaceCase{"file_through_device_namespace", "\\\\.\\@\\zadudo0.g", nullptr,
                                  TargetKind::MISSING},
                    NamespaceCase{"file_through_literal_namespace", "\\\\?\\@\\zadudo0.g", nullptr,
                                  TargetKind::MISSING},
                    NamespaceCase{"folder_through_device_namespace", "\\\\.\\@\\sub",
                                  "Cannot create @: Is a directory", TargetKind::MISSING},
                    NamespaceCase{"missing_drive_through_device_namespace", "\\\\.\\q:\\b.g",
                                  "Cannot create @: drive Q: does not exist.", TargetKind::MISSING},
                    NamespaceCase{"missing_drive_through_literal_namespace", "\\\\?\\q:\\b.g",
                                  "Cannot create @: drive Q: does not exist.", TargetKind::MISSING},
                    NamespaceCase{"nul_through_literal_namespace", "\\\\?\\NUL", nullptr,
                                  TargetKind::CHARACTER_DEVICE},
                    NamespaceCase{"nul_through_device_namespace", "\\\\.\\NUL", nullptr,
                                  TargetKind::CHARACTER_DEVICE}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
