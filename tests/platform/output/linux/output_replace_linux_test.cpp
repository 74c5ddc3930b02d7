// The end of a run into a file on Linux: the target or its folder changed
// while the run wrote, a target with other names, a folder that may be
// written but not read, and a file mounted over the target.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/output/linux/output_file_posix.h"
#include "platform/output/output_file.h"
#include "platform/output/test_owner.h"

namespace fs = std::filesystem;

namespace {

// Something done to the target between the creation of the new file and its
// commit, and where the new file is found after it.
struct ChangeCase {
    const char* name;
    bool old_file;                                // a zadudo0.g before the run
    std::function<void(const fs::path&)> change;  // given the target
    const char* kept_as;  // the name the new file is left under beside it; null: it replaces
};

class OutputFileChanged : public OutputFilePosix, public testing::WithParamInterface<ChangeCase> {};

TEST_P(OutputFileChanged, KeepsWhatSomethingElsePutAtTheName) {
    if (GetParam().old_file) write_old();
    std::ofstream(dir / "zadudo0.g.new") << "user's\n";  // a name the new file must not take
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(file.create(target.native(), 0, &error)) << error;
    ASSERT_TRUE(file.write("new\n", 4, &error)) << error;
    GetParam().change(target);
    const bool committed = file.commit(&error);
    EXPECT_EQ(read_file(dir / "zadudo0.g.new"), "user's\n");
    if (!GetParam().kept_as) {
        EXPECT_TRUE(committed) << error;
        EXPECT_EQ(read_file(target), "new\n");
        EXPECT_EQ(entries(), 2u);
        return;
    }
    EXPECT_FALSE(committed);
    EXPECT_EQ(error,
              target.native() + " changed during the run, so it was not replaced: it stays " +
                  "as it now is, and the new file is " + (dir / GetParam().kept_as).native() + ".");
    EXPECT_EQ(read_file(dir / GetParam().kept_as), "new\n");
    if (fs::is_fifo(target)) {
        EXPECT_EQ(GetParam().name, std::string("replaced_by_a_fifo"));
    } else {
        EXPECT_EQ(read_file(target), "MINE\n") << "what is at the name stays";
    }
    EXPECT_EQ(entries(), 3u) << "no temporary file, no lock file";
}

void write_mine(const fs::path& target) {
    std::ofstream(target) << "MINE\n";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, OutputFileChanged,
    testing::Values(ChangeCase{"rewritten", true, write_mine, "zadudo0.g.new-2"},
                    ChangeCase{"created", false, write_mine, "zadudo0.g.new-2"},
                    ChangeCase{"replaced_by_a_fifo", true,
                               [](const fs::path& t) {
                                   fs::remove(t);
                                   ASSERT_EQ(mkfifo(t.c_str(), 0666), 0);
                               },
                               "zadudo0.g.new-2"},
                    ChangeCase{"replaced_by_another_file", true,
                               [](const fs::path& t) {
                                   std::ofstream(t.native() + ".x") << "MINE\n";
                                   fs::rename(t.native() + ".x", t);
                               },
                               "zadudo0.g.new-2"},
                    ChangeCase{"read", true, [](const fs::path& t) { read_file(t); }, nullptr},
                    ChangeCase{"removed", true, [](const fs::path& t) { fs::remove(t); }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder removed with everything in it during the run: said as such.
TEST_F(OutputFilePosix, AFolderRemovedDuringTheRunIsNamed) {
    const fs::path out = dir / "out";
    fs::create_directory(out);
    std::ofstream(out / "zadudo0.g") << "old\n";
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(file.create((out / "zadudo0.g").native(), 0, &error)) << error;
    ASSERT_TRUE(file.write("new\n", 4, &error)) << error;
    fs::remove_all(out);
    EXPECT_FALSE(file.commit(&error));
    EXPECT_EQ(error, "Cannot create " + (out / "zadudo0.g").native() + ": the folder " +
                         out.native() + " was removed during the run.");
    EXPECT_EQ(entries(), 0u);
}

// A target with other names (hard links): they keep the previous content, and
// the result says so.
TEST_F(OutputFilePosix, OtherNamesOfTheTargetAreNoted) {
    struct ReplaceCase {
        int other_names;
        std::string note;  // @ for the folder
    };
    const ReplaceCase cases[] = {
        {0, ""},
        {1,
         "The previous @/zadudo0.g had another name (a hard link): that name keeps the previous "
         "content."},
        {2,
         "The previous @/zadudo0.g had 2 other names (hard links): they keep the previous "
         "content."},
    };
    for (const ReplaceCase& c : cases) {
        write_old();
        for (int i = 0; i < c.other_names; ++i)
            fs::create_hard_link(target, dir / ("other" + std::to_string(i)));
        OutputFile file(termination, TEST_OWNER);
        std::string error;
        ASSERT_TRUE(file.create(target.native(), 0, &error)) << error;
        ASSERT_TRUE(file.write("new\n", 4, &error)) << error;
        ASSERT_TRUE(file.commit(&error)) << error;
        const std::vector<std::string> expected =
            c.note.empty() ? std::vector<std::string>{}
                           : std::vector<std::string>{with_folder(c.note, dir)};
        EXPECT_EQ(file.notes(), expected);
        EXPECT_EQ(read_file(target), "new\n");
        for (int i = 0; i < c.other_names; ++i) {
            EXPECT_EQ(read_file(dir / ("other" + std::to_string(i))), "old\n");
            fs::remove(dir / ("other" + std::to_string(i)));
        }
    }
}

// A folder that its user may write and search but not list (mode 0300): the
// new file's entry is written to disk all the same, with no note.
TEST_F(OutputFilePosix, AFolderThatCannotBeReadIsWrittenToDisk) {
    if (!two_users()) GTEST_SKIP() << "needs root, to run as a user the folder's mode binds";
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0300), 0);
    EXPECT_EXIT(run_and_tell(termination, target, true), testing::ExitedWithCode(0), "^$");
    chmod(dir.c_str(), 0755);
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_EQ(entries(), 1u);
}

// In a child: a private mount namespace, or exit code 77 where the system
// does not allow one.
void private_mounts() {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        std::_Exit(77);
}

bool mounts_allowed() {
    const pid_t child = fork();
    if (child == 0) {
        private_mounts();
        std::_Exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A file mounted over the target (a container's file mount): refused before
// the run, both when the folder is checked and when the file is created,
// with nothing made beside it.
TEST_F(OutputFilePosix, AFileMountedOverTheTargetIsRefusedAtOnce) {
    if (!mounts_allowed()) GTEST_SKIP() << "no private mount namespace here";
    write_old();
    std::ofstream(dir / "source.g") << "mounted\n";
    auto child = [&] {
        private_mounts();
        if (mount((dir / "source.g").c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            std::_Exit(2);
        std::string checked, created;
        OutputFile file(termination, TEST_OWNER);
        const bool checked_ok = OutputFile::check_folder(target.native(), TEST_OWNER, &checked);
        const bool ok = file.create(target.native(), 0, &created) || checked_ok;
        std::fprintf(stderr, "%s|%s|%zu|%s", checked.c_str(), created.c_str(), entries(),
                     read_file(target).c_str());
        std::_Exit(ok ? 0 : 1);
    };
    const std::string refusal = "Cannot create " + target.native() +
                                ": another file is mounted on it (a bind mount), and a mounted "
                                "file cannot be replaced.";
    std::string said = "^";  // appended: GCC 12 warns wrongly of an overlap in "^" + std::string
    said += literal(refusal + "|" + refusal + "|2|mounted\n");
    said += "$";
    EXPECT_EXIT(child(), testing::ExitedWithCode(1), said);
    EXPECT_EQ(read_file(target), "old\n");
}

}  // namespace
