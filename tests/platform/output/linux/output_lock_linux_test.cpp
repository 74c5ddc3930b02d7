// The lock of the output file on Linux: a second run refused however it names
// the file, a lock file that a killed run left taken over, whatever holds the
// lock file's name left as it is, and the lock of another user's run.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/output/linux/output_file_posix.h"
#include "platform/output/output_file.h"
#include "platform/output/test_owner.h"

namespace fs = std::filesystem;

namespace {

// While a run writes a file, another run into it is refused before writing,
// however it names it; once the first has been killed, the file is free, and
// the lock file and temporary file that it left are gone once the next run ends.
struct LinuxLockCase {
    const char* name;
    const char* second_path;  // relative to the folder
    bool killed;              // the first run was killed; else it is still writing
    bool refused;
};

class OutputFileLockOnLinux : public OutputFilePosix,
                              public testing::WithParamInterface<LinuxLockCase> {};

TEST_P(OutputFileLockOnLinux, AnotherRunIntoTheSameFileIsRefused) {
    write_old();
    fs::create_symlink("zadudo0.g", dir / "link.g");
    fs::create_directory(dir / "sub");
    fs::create_directory_symlink(dir, dir / "sub" / "up");
    std::string error;
    auto first = std::make_unique<OutputFile>(termination, TEST_OWNER);
    if (GetParam().killed) {
        // The lock goes with the process; its lock file and temporary file stay.
        const pid_t pid = fork();
        if (pid == 0) {
            OutputFile killed(termination, TEST_OWNER);
            std::string ignored;
            if (!killed.create(target, 0, &ignored)) std::_Exit(2);
            raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(entries(), 5u) << "the killed run's lock file and temporary file";
        ASSERT_TRUE(fs::exists(dir / ".zadudo0.g.visor-lock"));
    } else {
        ASSERT_TRUE(first->create(target, 0, &error)) << error;
    }
    auto second = std::make_unique<OutputFile>(termination, TEST_OWNER);
    const fs::path second_path = dir / GetParam().second_path;
    const bool created = second->create(second_path, 0, &error);
    EXPECT_EQ(created, !GetParam().refused) << error;
    if (GetParam().refused) {
        EXPECT_EQ(error, "Cannot create " + second_path.native() +
                             ": another run or another program holds its lock file " +
                             (dir / ".zadudo0.g.visor-lock").native() + ".");
    }
    // The killed run's temporary file is removed and reported; its lock file,
    // taken over, is no temporary file.
    const std::vector<std::string> removed = {
        "Removed a temporary file (0 bytes) that an earlier run left in " + dir.native() + "."};
    EXPECT_EQ(second->notes(), GetParam().killed ? removed : std::vector<std::string>{});
    second.reset();
    first.reset();
    EXPECT_EQ(entries(), 3u) << "a lock file or temporary file stays";
}

INSTANTIATE_TEST_SUITE_P(Runs, OutputFileLockOnLinux,
                         testing::Values(LinuxLockCase{"through_a_link", "link.g", false, true},
                                         LinuxLockCase{"through_another_folder", "sub/up/zadudo0.g",
                                                       false, true},
                                         LinuxLockCase{"killed", "zadudo0.g", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever holds the lock file's name other than a file is left as it is,
// and the run goes on unlocked, saying so; a file there, even with content,
// is locked and kept. Put there during the run, the run's end does not remove it.
struct NotALockCase {
    const char* name;
    void (*make)(const fs::path& lock_path);
    bool during_the_run;
    const char* unlocked;  // why the run went unlocked, @ for the folder; null: locked
};

class OutputFileNotALock : public OutputFilePosix,
                           public testing::WithParamInterface<NotALockCase> {};

TEST_P(OutputFileNotALock, IsLeftAsItIs) {
    std::ofstream(dir / "empty.txt");
    const fs::path lock_path = dir / ".zadudo0.g.visor-lock";
    if (!GetParam().during_the_run) GetParam().make(lock_path);
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(file.create(target, 0, &error)) << error;
    if (GetParam().during_the_run) GetParam().make(lock_path);
    std::vector<std::string> notes;
    if (GetParam().unlocked) {
        notes.push_back("Not locked: " + target.native() +
                        " was written without the lock that keeps other runs out: " +
                        with_folder(GetParam().unlocked, dir) + ".");
    }
    EXPECT_EQ(file.notes(), notes);
    if (!GetParam().during_the_run) {
        OutputFile second(termination, TEST_OWNER);
        EXPECT_EQ(second.create(target, 0, &error), GetParam().unlocked != nullptr)
            << "a second run goes ahead exactly when the first is unlocked";
    }
    const fs::file_type before = fs::symlink_status(lock_path).type();
    ASSERT_TRUE(file.write("new\n", 4, &error)) << error;
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(fs::symlink_status(lock_path).type(), before);
    if (before == fs::file_type::regular) {
        EXPECT_EQ(read_file(lock_path), "notes\n");
    }
    EXPECT_TRUE(fs::is_empty(dir / "empty.txt"));
    EXPECT_EQ(entries(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputFileNotALock,
    testing::Values(
        NotALockCase{"a_file_with_text",
                     [](const fs::path& lock_path) { std::ofstream(lock_path) << "notes\n"; },
                     false, nullptr},
        NotALockCase{"a_link_to_an_empty_file",
                     [](const fs::path& lock_path) { fs::create_symlink("empty.txt", lock_path); },
                     false,
                     "the name of its lock file, @/.zadudo0.g.visor-lock, is taken by a link"},
        NotALockCase{"a_folder", [](const fs::path& lock_path) { fs::create_directory(lock_path); },
                     false,
                     "the name of its lock file, @/.zadudo0.g.visor-lock, is taken by a folder"},
        NotALockCase{
            "a_fifo",
            [](const fs::path& lock_path) { ASSERT_EQ(mkfifo(lock_path.c_str(), 0666), 0); }, false,
            "the name of its lock file, @/.zadudo0.g.visor-lock, is taken by a FIFO"},
        NotALockCase{"a_file_renamed_over_it_during_the_run",
                     [](const fs::path& lock_path) {
                         std::ofstream(lock_path.parent_path() / "notes") << "notes\n";
                         fs::rename(lock_path.parent_path() / "notes", lock_path);
                     },
                     true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The lock of another user's run: a run of nobody takes the lock file that a
// killed run of root left, and removes that run's temporary file; a lock
// file that nobody may not open is said, not passed over in silence.
struct OtherUsersLockCase {
    const char* name;
    void (*left_by_root)(OutputFilePosix& test);
    const char* note;  // what nobody's run says, @ for the folder
};

class OutputFileOtherUsersLock : public OutputFilePosix,
                                 public testing::WithParamInterface<OtherUsersLockCase> {};

TEST_P(OutputFileOtherUsersLock, IsTakenOrSaid) {
    if (!two_users()) GTEST_SKIP() << "needs root, to make files of two users";
    write_old();
    ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    GetParam().left_by_root(*this);
    const std::string note = with_folder(GetParam().note, dir);
    EXPECT_EXIT(run_and_tell(termination, target, true), testing::ExitedWithCode(0),
                "^" + literal(note) + "\n$");
    EXPECT_EQ(read_file(target), "");
}

INSTANTIATE_TEST_SUITE_P(
    Users, OutputFileOtherUsersLock,
    testing::Values(
        OtherUsersLockCase{"killed_run_of_root",
                           [](OutputFilePosix& test) {
                               const pid_t pid = fork();
                               if (pid == 0) {
                                   umask(077);
                                   OutputFile killed(test.termination, TEST_OWNER);
                                   std::string ignored;
                                   if (!killed.create(test.target, 0, &ignored)) std::_Exit(2);
                                   raise(SIGKILL);
                               }
                               int status = 0;
                               waitpid(pid, &status, 0);
                               ASSERT_TRUE(WIFSIGNALED(status));
                               ASSERT_EQ(test.entries(), 3u);
                           },
                           "Removed a temporary file (0 bytes) that an earlier run left in @."},
        OtherUsersLockCase{
            "lock_file_only_root_may_read",
            [](OutputFilePosix& test) {
                const fs::path lock = test.dir / ".zadudo0.g.visor-lock";
                std::ofstream{lock};
                ASSERT_EQ(chmod(lock.c_str(), 0600), 0);
            },
            "Not locked: @/zadudo0.g was written without the lock that keeps other runs out: its "
            "lock file @/.zadudo0.g.visor-lock cannot be opened: Permission denied."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
