// The Windows side's messages in the user's language: the same refusals in
// English, and in French when the test runs with VISOR_TEST_LANGUAGE=fr under
// a French display language (its own ctest entry), both in UTF-8 as paths are.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/output/output_file.h"
#include "platform/output/test_owner.h"
#include "platform/output/win32/output_lock_win32.h"
#include "platform/process/termination.h"
#include "platform/terminal/console.h"
#include "platform/terminal/win32/windows_console.h"
#include "platform/text/error_text.h"
#include "platform/text/messages.h"
#include "support/message_case.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The language this run expects. French is chosen only when asked for, so
// that no other test of the process sees it.
bool french_expected() {
    // Only the exact value "fr" selects French; an unset variable or any other value leaves the
    // run expecting English.
    const char* language = std::getenv("VISOR_TEST_LANGUAGE");
    return language && std::strcmp(language, "fr") == 0;
}

class WindowsMessages : public testing::TestWithParam<MessageCase> {
protected:
    // Runs once, before any case of this suite, so every message below is made in the language its
    // expected pattern is taken from; an English run never switches the language.
    static void SetUpTestSuite() {
        if (french_expected()) choose_message_language();
    }
    TempDir temp;
};

TEST_P(WindowsMessages, FollowTheUsersLanguage) {
    const MessageCase& c = GetParam();
    // Each case gets its own TempDir, so the accented folder is new and its creation must succeed;
    // the accent shows that the path reaches the message unchanged.
    const fs::path folder = temp.path() / u8"\u00e9t\u00e9";
    ASSERT_TRUE(fs::create_directory(folder));
    // fill puts the folder's text in place of each {1}, so "{1}\\absent" becomes that folder
    // followed by "\\absent", matching what the refusal prints.
    const std::string expected =
        fill(french_expected() ? c.french : c.english, {path_text(folder)});
    EXPECT_EQ(c.make(folder), expected);
}

std::string missing_folder(const fs::path& folder) {
    Termination termination;
    std::string error;
    // The check must refuse, since the "absent" folder below the new one is never made; the
    // refusal's text lands in error.
    EXPECT_FALSE(
        OutputFile::check_folder(path_text(folder / "absent" / "x.g"), TEST_OWNER, &error));
    return error;
}

std::string missing_drive(const fs::path&) {
    Termination termination;
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    // "q:b.g" names a file on drive Q, and the expected text holds only where the test machine has
    // no such drive.
    EXPECT_FALSE(file.create("q:b.g", 0, &error));
    return error;
}

std::string lock_name_taken(const fs::path& folder) {
    const fs::path lock = folder / "lock";
    // A folder already standing at the lock's path makes lock_file report NONE and explain why,
    // with "L" as the name shown in that explanation.
    fs::create_directory(lock);
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::string why;
    EXPECT_EQ(lock_file(lock.native(), "L", &handle, &why), LockResult::NONE);
    return why;
}

std::string no_console(const fs::path&) {
    Termination termination;
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    // Both ends of an anonymous pipe are not a console, so opening one on them is refused and the
    // cause is kept in refusal.
    EXPECT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    ConsoleRefusal refusal;
    constexpr ScreenSize LAYOUT{80, 25};  // refused before anything is drawn
    EXPECT_EQ(open_console_on(termination, read_end, write_end, LAYOUT, &refusal), nullptr);
    CloseHandle(read_end);
    CloseHandle(write_end);
    return refusal.cause;
}

// Each test is named by its case's name field, so those names must be distinct and valid in a test
// name.
INSTANTIATE_TEST_SUITE_P(
    Refusals, WindowsMessages,
    testing::Values(
        MessageCase{"missing_folder", missing_folder,
                    "Cannot create a temporary file in {1}\\absent for {1}\\absent\\x.g: "
                    "No such file or directory",
                    "Impossible de créer un fichier temporaire dans {1}\\absent pour "
                    "{1}\\absent\\x.g : Aucun fichier ou dossier de ce type"},
        MessageCase{"missing_drive", missing_drive, "Cannot create q:b.g: drive Q: does not exist.",
                    "Impossible de créer q:b.g : le lecteur Q: n'existe pas."},
        MessageCase{"lock_name_taken", lock_name_taken,
                    "the name of its lock file, L, is taken by a folder",
                    "le nom de son fichier de verrou, L, est pris par un dossier"},
        MessageCase{"no_console", no_console, "no console on standard output",
                    "pas de console sur la sortie standard"},
        MessageCase{"disk_full", [](const fs::path&) { return error_text(ERROR_DISK_FULL); },
                    "No space left on device", "Aucun espace disponible sur le périphérique"},
        // A code that the system has no text for.
        MessageCase{"unknown_code", [](const fs::path&) { return error_text(0x20001234); },
                    "Windows error 536875572", "Erreur Windows 536875572"}),
    [](const testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

}  // namespace
