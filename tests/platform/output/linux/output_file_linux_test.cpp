// The output file's Linux side: links, permissions and owners, a write that
// fails, the folder renamed or removed, and the removal of temporary files by
// a termination signal.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "platform/output/linux/output_file_posix.h"
#include "platform/output/output_file.h"
#include "platform/output/test_owner.h"

namespace fs = std::filesystem;

namespace {

// A link is followed to the file it ends at, which is replaced where it is,
// the temporary file and the lock file beside it; the links stay as they were.
struct LinkCase {
    const char* name;
    // Each link and what it points to, @ standing for the test's folder.
    std::vector<std::pair<const char*, const char*>> links;
    const char* refusal;  // after "Cannot create <path>: ", with @ for the folder; null: accepted
};

class OutputFileLinks : public OutputFilePosix, public testing::WithParamInterface<LinkCase> {};

TEST_P(OutputFileLinks, AreFollowedOrRefusedBeforeWriting) {
    fs::create_directory(dir / "card");
    std::ofstream(dir / "card" / "zadudo0.g") << "old\n";
    for (const auto& [link, points_to] : GetParam().links) {
        std::string to = points_to;
        if (to[0] == '@') to.replace(0, 1, dir.native());
        fs::create_symlink(to, dir / link);
    }
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    const bool created = file.create(target, 0, &error);
    if (GetParam().refusal) {
        EXPECT_FALSE(created);
        std::string expected =
            std::string("Cannot create ") + target.c_str() + ": " + GetParam().refusal;
        if (expected.find('@') != std::string::npos)
            expected.replace(expected.find('@'), 1, dir.native());
        EXPECT_EQ(error, expected);
        EXPECT_EQ(read_file(dir / "card" / "zadudo0.g"), "old\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "card"), fs::directory_iterator()), 1);
        return;
    }
    ASSERT_TRUE(created) << error;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "card"), fs::directory_iterator()), 3)
        << "the temporary file and the lock file are beside the file replaced";
    EXPECT_TRUE(fs::exists(dir / "card" / ".zadudo0.g.visor-lock"));
    file.write("new\n", 4, &error);
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(read_file(dir / "card" / "zadudo0.g"), "new\n");
    EXPECT_EQ(file.absolute_path(), (dir / "card" / "zadudo0.g").native());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "card"), fs::directory_iterator()), 1);
    EXPECT_EQ(entries(), 1 + GetParam().links.size());
}

INSTANTIATE_TEST_SUITE_P(
    Links, OutputFileLinks,
    testing::Values(
        LinkCase{"absolute", {{"zadudo0.g", "@/card/zadudo0.g"}}, nullptr},
        LinkCase{"relative", {{"zadudo0.g", "card/zadudo0.g"}}, nullptr},
        LinkCase{"chain", {{"zadudo0.g", "second"}, {"second", "card/../card/zadudo0.g"}}, nullptr},
        LinkCase{"dangling",
                 {{"zadudo0.g", "card/missing.g"}},
                 "it is a link to @/card/missing.g, which does not exist."},
        LinkCase{"dangling_chain",
                 {{"zadudo0.g", "second"}, {"second", "nowhere/x.g"}},
                 "it is a link to @/nowhere/x.g, which does not exist."},
        LinkCase{"to_a_folder", {{"zadudo0.g", "card"}}, "it is a link to the folder @/card."},
        LinkCase{"loop",
                 {{"zadudo0.g", "second"}, {"second", "zadudo0.g"}},
                 "Too many levels of symbolic links"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputFilePosix, OrdinaryPermissions) {
    const mode_t old_mask = umask(022);
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(file.create(target, 0, &error));
    ASSERT_TRUE(file.commit(&error));
    umask(old_mask);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(OutputFilePosix, TheReplacedFileKeepsItsPermissions) {
    for (const mode_t mode : {0600, 0640, 0664}) {
        write_old();
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        OutputFile file(termination, TEST_OWNER);
        std::string error;
        ASSERT_TRUE(file.create(target, 0, &error)) << error;
        ASSERT_TRUE(file.commit(&error)) << error;
        struct stat st {};
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

// A file larger than the file size limit: the failure shows either at a write,
// when the buffer is written out on the way, or at the commit.
struct WriteFailureCase {
    const char* name;
    size_t blocks;  // of 4096 bytes; the limit is 100000 bytes
};

class OutputFileWriteFailure : public OutputFilePosix,
                               public testing::WithParamInterface<WriteFailureCase> {};

TEST_P(OutputFileWriteFailure, KeepsTheOldFileAndLeavesNoTemporary) {
    write_old();
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    bool committed = false;
    {
        OutputFile file(termination, TEST_OWNER);
        ASSERT_TRUE(file.create(target, 0, &error));
        std::string block(4096, 'x');
        bool ok = true;
        for (size_t i = 0; i < GetParam().blocks && ok; ++i) {
            ok = file.write(block.data(), block.size(), &error);
        }
        committed = ok && file.commit(&error);
    }  // a run that failed abandons its file
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(committed);
    EXPECT_NE(error.find("Cannot write"), std::string::npos) << error;
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(entries(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OutputFileWriteFailure,
                         testing::Values(WriteFailureCase{"several_buffers", 200},
                                         WriteFailureCase{"less_than_one_buffer", 50}),
                         [](const auto& info) { return std::string(info.param.name); });

// The new file keeps the old one's owner and group where the system allows it,
// and the result says so where it does not.
struct OwnerCase {
    const char* name;
    bool as_nobody;   // the run's user; else root
    uid_t old_owner;  // of the old file
    bool kept;        // the new file has the old one's owner and group
};

class OutputFileOwner : public OutputFilePosix, public testing::WithParamInterface<OwnerCase> {};

TEST_P(OutputFileOwner, IsKeptOrTheResultSaysItWasNot) {
    if (!two_users()) GTEST_SKIP() << "needs root, to make files of two users";
    write_old();
    ASSERT_EQ(chown(target.c_str(), GetParam().old_owner, GetParam().old_owner), 0);
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    const std::string old_owner =
        name_of_user(GetParam().old_owner) + ":" + name_of_group(GetParam().old_owner);
    const std::string note = "The new " + target.native() + " belongs to " +
                             name_of_user(geteuid() == 0 && GetParam().as_nobody ? 65534 : 0) +
                             ":" + name_of_group(GetParam().as_nobody ? 65534 : 0) + ", not to " +
                             old_owner + " as the previous one did: " + "Operation not permitted.";
    EXPECT_EXIT(run_and_tell(termination, target, GetParam().as_nobody), testing::ExitedWithCode(0),
                GetParam().kept ? "^$" : literal(note) + "\n$");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid == GetParam().old_owner && st.st_gid == GetParam().old_owner,
              GetParam().kept);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(read_file(target), "");
}

INSTANTIATE_TEST_SUITE_P(Owners, OutputFileOwner,
                         testing::Values(OwnerCase{"root_over_nobody", false, 65534, true},
                                         OwnerCase{"root_over_root", false, 0, true},
                                         OwnerCase{"nobody_over_root", true, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// In a folder with the sticky bit, another user's file cannot be replaced even
// where it can be written: refused before writing.
struct StickyCase {
    const char* name;
    mode_t folder_mode;
    bool refused;
};

class OutputFileSticky : public OutputFilePosix, public testing::WithParamInterface<StickyCase> {};

TEST_P(OutputFileSticky, AnotherUsersFileIsRefusedBeforeWriting) {
    if (!two_users()) GTEST_SKIP() << "needs root, to make files of two users";
    write_old();
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.c_str(), GetParam().folder_mode), 0);
    auto child = [&] {
        become_nobody();
        OutputFile file(termination, TEST_OWNER);
        std::string error;
        const bool done = file.create(target, 0, &error) && file.commit(&error);
        std::fprintf(stderr, "%s\n", error.c_str());
        std::_Exit(done ? 0 : 1);
    };
    const std::string refusal = "Cannot replace " + target.native() + ": it belongs to " +
                                name_of_user(0) + ", and in the folder " + dir.native() +
                                " (sticky bit set) only a file's owner may replace it.";
    if (GetParam().refused) {
        EXPECT_EXIT(child(), testing::ExitedWithCode(1), literal(refusal));
        EXPECT_EQ(read_file(target), "old\n");
    } else {
        EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
        EXPECT_EQ(read_file(target), "");
    }
    EXPECT_EQ(entries(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Folders, OutputFileSticky,
                         testing::Values(StickyCase{"sticky", 01777, true},
                                         StickyCase{"shared", 0777, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder made read-only during the run: the new file can be neither put in
// place nor removed, and the message says where it stays.
TEST_F(OutputFilePosix, ANewFileThatCannotBeRemovedIsNamed) {
    write_old();
    if (two_users()) {
        ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
    }
    auto child = [&] {
        if (two_users()) become_nobody();
        OutputFile file(termination, TEST_OWNER);
        std::string error;
        if (!file.create(target, 0, &error)) std::_Exit(2);
        file.write("new\n", 4, &error);
        chmod(dir.c_str(), 0555);
        const bool committed = file.commit(&error);
        std::fprintf(stderr, "%s\n", error.c_str());
        std::_Exit(committed ? 0 : 1);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(1),
                "^Cannot replace " + literal(target.native()) +
                    ": Permission denied; the new file could not be removed either and stays as " +
                    literal((dir / ".zadudo0.g.visor-tmp-").native()) + "[0-9a-f]{8}\n$");
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(read_file(target), "old\n");
}

// The folder renamed during the run: the file is put in place in it, and named
// where it is.
TEST_F(OutputFilePosix, AFolderRenamedDuringTheRunIsFollowed) {
    fs::create_directory(dir / "before");
    std::ofstream(dir / "before" / "zadudo0.g") << "old\n";
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(file.create(dir / "before" / "zadudo0.g", 0, &error)) << error;
    file.write("new\n", 4, &error);
    fs::rename(dir / "before", dir / "after");
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(file.absolute_path(), (dir / "after" / "zadudo0.g").native());
    EXPECT_EQ(read_file(dir / "after" / "zadudo0.g"), "new\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "after"), fs::directory_iterator()), 1);
}

// The current folder removed before the run: said before anything is asked,
// and by the creation too, naming the folder by its absolute path.
TEST_F(OutputFilePosix, ARemovedCurrentFolderIsNamed) {
    const fs::path gone = dir / "gone";
    fs::create_directory(gone);
    auto child = [&] {
        if (chdir(gone.c_str()) != 0 || rmdir(gone.c_str()) != 0) std::_Exit(2);
        std::string checked, created;
        OutputFile file(termination, TEST_OWNER);
        const bool checked_ok = OutputFile::check_folder("zadudo0.g", TEST_OWNER, &checked);
        const bool ok = file.create("zadudo0.g", 0, &created) || checked_ok;
        std::fprintf(stderr, "%s|%s\n", checked.c_str(), created.c_str());
        std::_Exit(ok ? 0 : 1);
    };
    const std::string said =
        "Cannot create zadudo0.g: the current folder " + gone.native() + " has been removed.";
    EXPECT_EXIT(child(), testing::ExitedWithCode(1), "^" + literal(said + "|" + said) + "\n$");
}

// A termination removes every temporary file still registered, whichever
// output file was made or destroyed before.
TEST_F(OutputFilePosix, TerminationRemovesTheTemporaryFilesStillInUse) {
    const fs::path other = dir / "other";
    fs::create_directory(other);
    write_old();
    auto child = [&] {
        std::string error;
        auto first = std::make_unique<OutputFile>(termination, TEST_OWNER);
        if (!first->create(target, 0, &error)) std::_Exit(2);
        first.reset();
        OutputFile second(termination, TEST_OWNER);
        OutputFile third(termination, TEST_OWNER);
        if (!second.create(target, 0, &error) || !third.create(other / "zadudo0.g", 0, &error))
            std::_Exit(2);
        second.write("partial", 7, &error);
        raise(SIGINT);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(128 + SIGINT), "");
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(entries(), 2u) << "no temporary file left";
    EXPECT_TRUE(fs::is_empty(other)) << "no temporary file left";
}

}  // namespace
