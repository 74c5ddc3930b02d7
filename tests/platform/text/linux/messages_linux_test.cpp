// The Linux side's messages in the user's language: each refusal and note in
// English, then under a French locale in French, in the terminal's encoding
// (UTF-8 here, ISO 8859-1 in a terminal that uses it) beside paths that keep
// their own bytes.
#include <errno.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/output/output_file.h"
#include "platform/output/test_owner.h"
#include "platform/process/termination.h"
#include "platform/text/error_text.h"
#include "platform/text/messages.h"
#include "support/message_case.h"
#include "support/message_language.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The character encoding of `locale` for the life of the object.
class TerminalEncoding {
public:
    explicit TerminalEncoding(const char* locale) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
        active_ = std::setlocale(LC_CTYPE, locale) != nullptr;
    }
    ~TerminalEncoding() { std::setlocale(LC_CTYPE, saved_.c_str()); }
    TerminalEncoding(const TerminalEncoding&) = delete;
    TerminalEncoding& operator=(const TerminalEncoding&) = delete;
    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

class LinuxMessages : public testing::TestWithParam<MessageCase> {
protected:
    std::string made() {
        const fs::path folder = temp.path() / "\xc3\xa9t\xc3\xa9";
        fs::remove_all(folder);
        fs::create_directory(folder);
        return GetParam().make(folder);
    }
    std::string expected(const char* text) {
        return fill(text, {(temp.path() / "\xc3\xa9t\xc3\xa9").native()});
    }
    TempDir temp;
};

TEST_P(LinuxMessages, FollowTheUsersLanguage) {
    EXPECT_EQ(made(), expected(GetParam().english));
    FrenchMessages french;
    TerminalEncoding utf8("fr_FR.UTF-8");
    if (!french.active() || !utf8.active()) GTEST_SKIP() << "no French locale here";
    EXPECT_EQ(made(), expected(GetParam().french));
}

std::string created(const std::string& path) {
    Termination termination;
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    EXPECT_FALSE(file.create(path, 0, &error));
    return error;
}

std::string missing_folder(const fs::path& folder) {
    std::string error;
    EXPECT_FALSE(
        OutputFile::check_folder((folder / "absent" / "x.g").native(), TEST_OWNER, &error));
    return error;
}

std::string another_run(const fs::path& folder) {
    Termination termination;
    OutputFile first(termination, TEST_OWNER);
    std::string error;
    EXPECT_TRUE(first.create((folder / "zadudo0.g").native(), 0, &error)) << error;
    return created((folder / "zadudo0.g").native());
}

std::string lock_name_taken(const fs::path& folder) {
    fs::create_directory(folder / ".zadudo0.g.visor-lock");
    Termination termination;
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    EXPECT_TRUE(file.create((folder / "zadudo0.g").native(), 0, &error)) << error;
    return file.notes().empty() ? "" : file.notes().front();
}

std::string written_into_a_device(const fs::path&) {
    Termination termination;
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    EXPECT_TRUE(file.create("/dev/null", 0, &error) && file.commit(&error)) << error;
    return file.notes().empty() ? "" : file.notes().front();
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, LinuxMessages,
    testing::Values(
        MessageCase{"missing_folder", missing_folder,
                    "Cannot create a temporary file in {1}/absent for {1}/absent/x.g: "
                    "No such file or directory",
                    "Impossible de créer un fichier temporaire dans {1}/absent pour "
                    "{1}/absent/x.g : Aucun fichier ou dossier de ce type"},
        MessageCase{"trailing_slash",
                    [](const fs::path& folder) { return created(folder.native() + "/sub/"); },
                    "Cannot create {1}/sub/: it names a folder, not a file.",
                    "Impossible de créer {1}/sub/ : il désigne un dossier, pas un fichier."},
        MessageCase{"folder", [](const fs::path& folder) { return created(folder.native()); },
                    "Cannot create {1}: Is a directory",
                    "Impossible de créer {1} : Est un dossier"},
        MessageCase{"another_run", another_run,
                    "Cannot create {1}/zadudo0.g: another run or another program holds its lock "
                    "file {1}/.zadudo0.g.visor-lock.",
                    "Impossible de créer {1}/zadudo0.g : une autre exécution ou un autre programme "
                    "a ouvert son fichier de verrou {1}/.zadudo0.g.visor-lock."},
        MessageCase{"lock_name_taken", lock_name_taken,
                    "Not locked: {1}/zadudo0.g was written without the lock that keeps other "
                    "runs out: the name of its lock file, {1}/.zadudo0.g.visor-lock, is taken by "
                    "a folder.",
                    "Non verrouillé : {1}/zadudo0.g a été écrit sans le verrou qui tient les "
                    "autres exécutions à l'écart : le nom de son fichier de verrou, "
                    "{1}/.zadudo0.g.visor-lock, est pris par un dossier."},
        MessageCase{"character_device", written_into_a_device,
                    "/dev/null is a character device: the G-code went straight into it, as into "
                    "standard output, with no temporary file and no lock.",
                    "/dev/null est un périphérique caractère : le G-code y est allé directement, "
                    "comme sur la sortie standard, sans fichier temporaire ni verrou."},
        MessageCase{"no_space", [](const fs::path&) { return error_text(ENOSPC); },
                    "No space left on device", "Aucun espace disponible sur le périphérique"},
        // A reason that the catalogue does not translate keeps the C library's
        // English, whatever translations the system has.
        MessageCase{"untranslated_reason", [](const fs::path&) { return error_text(EXDEV); },
                    "Invalid cross-device link", "Invalid cross-device link"}),
    [](const testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

// In a terminal whose encoding is ISO 8859-1 the accents are its bytes, and a
// path keeps the bytes it has.
TEST(LinuxMessagesLatin1, AccentsInTheTerminalsEncoding) {
    FrenchMessages french;
    TerminalEncoding latin1("fr_FR.ISO-8859-1");
    if (!french.active() || !latin1.active()) GTEST_SKIP() << "no French ISO 8859-1 locale here";
    EXPECT_EQ(created("\xc3\xa9t\xc3\xa9/"),
              "Impossible de cr\xe9"
              "er \xc3\xa9t\xc3\xa9/ : il d\xe9signe un dossier, pas un "
              "fichier.");
}

// The messages asked for in a language that the catalogue does not have but
// the C library may (German, by LANGUAGE, under a French locale) for the life
// of the object; then the language the test process had, English.
class GermanAsked {
public:
    GermanAsked() : saved_locale_(std::setlocale(LC_MESSAGES, nullptr)) {
        if (const char* all = std::getenv("LC_ALL")) saved_all_ = all;
        if (const char* language = std::getenv("LANGUAGE")) saved_language_ = language;
        active_ = std::setlocale(LC_MESSAGES, "fr_FR.UTF-8") != nullptr;
        setenv("LC_ALL", "fr_FR.UTF-8", 1);
        setenv("LANGUAGE", "de", 1);
        choose_message_language(VISOR_CATALOGUE_FOLDER);
    }
    ~GermanAsked() {
        restore("LC_ALL", saved_all_);
        restore("LANGUAGE", saved_language_);
        std::setlocale(LC_MESSAGES, saved_locale_.c_str());
        choose_message_language(VISOR_CATALOGUE_FOLDER);
    }
    GermanAsked(const GermanAsked&) = delete;
    GermanAsked& operator=(const GermanAsked&) = delete;
    bool active() const { return active_; }

private:
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::string saved_locale_;
    std::optional<std::string> saved_all_;
    std::optional<std::string> saved_language_;
    bool active_ = false;
};

// A message and its system's cause read in one language: the catalogue has no
// German, so both stay English, the cause included where the C library has
// its own German for it.
TEST(LinuxMessagesOneLanguage, TheCauseFollowsTheMessageNotTheCLibrary) {
    GermanAsked german;
    if (!german.active()) GTEST_SKIP() << "no French locale here";
    EXPECT_EQ(message_text(tr("Cannot write to standard output: {1}"), {stream_error_text(ENOSPC)}),
              "Cannot write to standard output: No space left on device");
    EXPECT_EQ(message_text(tr("Cannot create {1}: {2}"), {"x.g", error_text(EXDEV)}),
              "Cannot create x.g: Invalid cross-device link");
}

}  // namespace
