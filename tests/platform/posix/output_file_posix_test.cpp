// The output file's Linux side: links, permissions, a write that fails, and
// the removal of temporary files by a termination signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/output_file.h"
#include "platform/termination.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// temp must stay declared before dir, and dir before target, since each initializer uses the
// member before it.
struct OutputFilePosix : testing::Test {
    size_t entries() const { return temp.entries(); }
    void write_old() { std::ofstream(target) << "old\n"; }
    TempDir temp;
    fs::path dir = temp.path();
    fs::path target = dir / "zadudo0.g";
    Termination termination;
};

TEST_F(OutputFilePosix, SymlinkIsReplacedNotFollowed) {
    const fs::path elsewhere = dir / "elsewhere";
    std::ofstream(elsewhere) << "keep\n";
    // The target is a symbolic link to elsewhere; the commit must put a regular file at the link's
    // own name and leave the linked file untouched.
    fs::create_symlink(elsewhere, target);
    OutputFile file(termination);
    std::string error;
    ASSERT_TRUE(file.create(target, 0, &error));
    file.write("new\n", 4, &error);
    ASSERT_TRUE(file.commit(&error));
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(read_file(elsewhere), "keep\n");
}

TEST_F(OutputFilePosix, OrdinaryPermissions) {
    // With a mask of 022, a newly created file is expected to come out as 0644.
    const mode_t old_mask = umask(022);
    OutputFile file(termination);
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
        // Each pass rewrites the existing target, which keeps its mode, so chmod sets the mode the
        // replacing file has to inherit.
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        OutputFile file(termination);
        std::string error;
        ASSERT_TRUE(file.create(target, 0, &error)) << error;
        ASSERT_TRUE(file.commit(&error)) << error;
        struct stat st {};
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        // Masking with 07777 also checks that no set-id or sticky bit was added.
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

// A file larger than the file size limit: the failure shows either at a write,
// when the buffer is written out on the way, or at the commit.
struct WriteFailureCase {
    const char* name;
    // 200 blocks are 819200 bytes and 50 are 204800 bytes, both over the limit; by its name the
    // second fits inside the buffer, so its failure shows only at the commit.
    size_t blocks;  // of 4096 bytes; the limit is 100000 bytes
};

class OutputFileWriteFailure : public OutputFilePosix,
                               public testing::WithParamInterface<WriteFailureCase> {};

TEST_P(OutputFileWriteFailure, KeepsTheOldFileAndLeavesNoTemporary) {
    write_old();
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Ignoring SIGXFSZ makes a write past the size limit fail instead of the signal ending the
    // process.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so the saved limits can be put back without privilege.
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    bool committed = false;
    {
        OutputFile file(termination);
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
    // Only the old target remains: the abandoned temporary file was removed.
    EXPECT_EQ(entries(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OutputFileWriteFailure,
                         testing::Values(WriteFailureCase{"several_buffers", 200},
                                         WriteFailureCase{"less_than_one_buffer", 50}),
                         [](const auto& info) { return std::string(info.param.name); });

// A termination removes every temporary file still registered, whichever
// output file was made or destroyed before.
TEST_F(OutputFilePosix, TerminationRemovesTheTemporaryFilesStillInUse) {
    write_old();
    const fs::path other = dir / "other.g";
    auto child = [&] {
        std::string error;
        // first is held by a pointer so that it can be destroyed before the signal, while second
        // and third stay registered.
        auto first = std::make_unique<OutputFile>(termination);
        OutputFile second(termination);
        OutputFile third(termination);
        if (!first->create(target, 0, &error) || !second.create(target, 0, &error) ||
            !third.create(other, 0, &error))
            std::_Exit(2);
        first.reset();
        second.write("partial", 7, &error);
        raise(SIGINT);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(128 + SIGINT), "");
    EXPECT_EQ(read_file(target), "old\n");
    // other.g was never committed, so the only entry left is the target with its old text.
    EXPECT_EQ(entries(), 1u) << "no temporary file left";
}

}  // namespace
