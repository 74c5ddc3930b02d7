// Which targets the output file writes how on Linux: a file replaced, a FIFO
// or a character device written straight into, anything else refused before
// anything is touched; a name of the longest length; control characters in
// the messages.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <thread>

#include "platform/output/linux/output_file_posix.h"
#include "platform/output/output_file.h"
#include "platform/output/test_owner.h"

namespace fs = std::filesystem;

namespace {

// Every entry under `root`, by path, with its type and what a regular file holds.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::file_type type = fs::symlink_status(entry.path()).type();
        found[entry.path().native()] =
            std::to_string(static_cast<int>(type)) + ":" +
            (type == fs::file_type::regular ? read_file(entry.path()) : "");
    }
    return found;
}

// Reads a FIFO to its end in a thread of its own, as a program at its other
// end would.
class FifoReader {
public:
    explicit FifoReader(const fs::path& path)
        : path_(path), thread_([this] { text_ = read_file(path_); }) {}
    ~FifoReader() { finish(); }
    // What was read, once the writer has closed the FIFO; a writer that never
    // came is stood in for by an open and a close.
    const std::string& finish() {
        if (thread_.joinable()) {
            const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
            thread_.join();
        }
        return text_;
    }

private:
    fs::path path_;
    std::string text_;
    std::thread thread_;
};

enum class Written { REPLACED, DIRECT, REFUSED };

struct TargetCase {
    const char* name;
    // Makes what is at the target in the test's folder; false: not possible here.
    bool (*make)(const fs::path& dir);
    const char* path;  // relative to the test's folder
    Written written;
    std::string said;  // the refusal after "Cannot create <path>: ", or the note; @ is the folder
};

// A folder with files of the user's that look like the tool's, and one of the
// tool's own that a killed run into "sub" would have left.
bool make_folder(const fs::path& dir) {
    fs::create_directory(dir / "sub");
    std::ofstream(dir / "sub" / ".lock");
    std::ofstream(dir / "sub" / ".0badcafe.tmp") << "keep\n";
    std::ofstream(dir / ".sub.visor-tmp-0123abcd") << "left\n";
    return true;
}

bool make_fifo(const fs::path& dir) {
    return mkfifo((dir / "t").c_str(), 0666) == 0;
}

bool make_link_to_null(const fs::path& dir) {
    fs::create_symlink("/dev/null", dir / "t");
    return true;
}

bool make_device(const fs::path& dir, mode_t type) {
    return mknod((dir / "t").c_str(), type | 0666, makedev(1, 3)) == 0;
}

// A character device that can be opened for writing: a folder on a file system
// mounted without devices (a tmpfs /tmp with nodev) holds the node but refuses
// to open it.
bool make_usable_char_device(const fs::path& dir) {
    if (!make_device(dir, S_IFCHR)) return false;
    const int fd = open((dir / "t").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool make_socket(const fs::path& dir) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (dir / "t").native();
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, path.c_str());
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

class OutputFileTargets : public OutputFilePosix, public testing::WithParamInterface<TargetCase> {};

TEST_P(OutputFileTargets, AreWrittenAsTheirKindAllows) {
    if (!GetParam().make(dir)) GTEST_SKIP() << "cannot make " << GetParam().name << " here";
    const std::map<std::string, std::string> before = tree(dir);
    const fs::path path = dir / GetParam().path;
    const fs::file_type type = fs::symlink_status(path).type();
    std::unique_ptr<FifoReader> reader;
    if (fs::is_fifo(path)) reader = std::make_unique<FifoReader>(path);
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    const bool created = file.create(path.native(), 0, &error);
    if (GetParam().written == Written::REFUSED) {
        EXPECT_FALSE(created);
        EXPECT_EQ(error,
                  "Cannot create " + path.native() + ": " + with_folder(GetParam().said, dir));
        EXPECT_EQ(tree(dir), before) << "something was touched";
        return;
    }
    ASSERT_TRUE(created) << error;
    ASSERT_TRUE(file.write("new\n", 4, &error)) << error;
    ASSERT_TRUE(file.commit(&error)) << error;
    if (GetParam().written == Written::DIRECT) {
        EXPECT_NE(file.direct(), TargetKind::MISSING);
        EXPECT_EQ(file.notes(), std::vector<std::string>{with_folder(GetParam().said, dir)});
        EXPECT_EQ(fs::symlink_status(path).type(), type) << "the target is as it was";
        EXPECT_EQ(tree(dir), before) << "no temporary file, no lock file";
        if (reader) {
            EXPECT_EQ(reader->finish(), "new\n");
        }
    } else {
        EXPECT_EQ(read_file(path), "new\n");
    }
}

constexpr char ONLY_THESE[] = ": the G-code goes only into a file, a FIFO or a character device.";
constexpr char STRAIGHT[] =
    ": the G-code went straight into it, as into standard output, with no temporary file and no "
    "lock.";

INSTANTIATE_TEST_SUITE_P(
    Kinds, OutputFileTargets,
    testing::Values(
        TargetCase{"new_file", [](const fs::path&) { return true; }, "t", Written::REPLACED, ""},
        TargetCase{"fifo", make_fifo, "t", Written::DIRECT,
                   std::string("@/t is a FIFO") + STRAIGHT},
        TargetCase{"link_to_dev_null", make_link_to_null, "t", Written::DIRECT,
                   std::string("/dev/null is a character device") + STRAIGHT},
        TargetCase{"character_device", make_usable_char_device, "t", Written::DIRECT,
                   std::string("@/t is a character device") + STRAIGHT},
        TargetCase{"block_device", [](const fs::path& d) { return make_device(d, S_IFBLK); }, "t",
                   Written::REFUSED, std::string("it is a block device") + ONLY_THESE},
        TargetCase{"socket", make_socket, "t", Written::REFUSED,
                   std::string("it is a socket") + ONLY_THESE},
        TargetCase{"folder", make_folder, "sub", Written::REFUSED, "Is a directory"},
        TargetCase{"trailing_slash", make_folder, "sub/", Written::REFUSED,
                   "it names a folder, not a file."},
        TargetCase{"dot", make_folder, "sub/.", Written::REFUSED, "it names a folder, not a file."},
        TargetCase{"dot_dot", make_folder, "sub/..", Written::REFUSED,
                   "it names a folder, not a file."},
        TargetCase{"missing_with_slash", [](const fs::path&) { return true; }, "new/",
                   Written::REFUSED, "it names a folder, not a file."}),
    [](const auto& info) { return std::string(info.param.name); });

// What is refused, and what is written straight into, is said in the words
// of the program that writes.
TEST_F(OutputFilePosix, TheOwnersWordsSayWhatItWrites) {
    OutputFile file(termination, OTHER_OWNER);
    std::string error;
    ASSERT_TRUE(file.create("/dev/null", 0, &error) && file.commit(&error)) << error;
    EXPECT_EQ(file.notes(), std::vector<std::string>{"/dev/null got it (a character device)."});
    if (!make_socket(dir)) GTEST_SKIP() << "cannot make a socket here";
    const std::string socket = (dir / "t").native();
    EXPECT_FALSE(file.create(socket, 0, &error));
    EXPECT_EQ(error, "Cannot create " + socket + ": it is a socket, which pr does not write.");
    EXPECT_FALSE(OutputFile::check_folder(socket, OTHER_OWNER, &error));
    EXPECT_EQ(error, "Cannot create " + socket + ": it is a socket, which pr does not write.");
}

// The target's name as long as the system allows: the tool's own names for it
// are shortened, and the run goes through.
TEST_F(OutputFilePosix, ANameOfTheLongestLengthIsWritten) {
    const fs::path longest = dir / std::string(255, 'n');
    std::ofstream(longest) << "old\n";
    std::ofstream(dir / (std::string(255, 'n').substr(0, 200) + ".keep")) << "keep\n";
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(file.create(longest.native(), 0, &error)) << error;
    EXPECT_EQ(entries(), 4u) << "the temporary file and the lock file beside it";
    ASSERT_TRUE(file.write("new\n", 4, &error)) << error;
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(read_file(longest), "new\n");
    EXPECT_EQ(entries(), 2u);
}

// A path with control characters in it is shown with them escaped, in the
// refusal and in the notes, so that none reaches the terminal.
TEST_F(OutputFilePosix, ControlCharactersInAPathAreEscapedInMessages) {
    const fs::path missing = dir / "x\x1b]0;pwned\a" / "y";
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    EXPECT_FALSE(file.create(missing.native(), 0, &error));
    EXPECT_EQ(error, "Cannot create a temporary file in " + dir.native() +
                         "/x\\e]0;pwned\\x07 for " + dir.native() +
                         "/x\\e]0;pwned\\x07/y: No such file or directory");
    const fs::path fifo = dir / "p\x1b[2J";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    FifoReader reader(fifo);
    ASSERT_TRUE(file.create(fifo.native(), 0, &error)) << error;
    ASSERT_TRUE(file.commit(&error)) << error;
    reader.finish();
    EXPECT_EQ(file.notes(),
              std::vector<std::string>{dir.native() + "/p\\e[2J is a FIFO" + STRAIGHT});
}

// A path to one of the process's own open descriptors is written straight
// into what the descriptor has open, a pipe or a file alike: a file that a
// shell opened ("> out.txt") is written through it, not replaced behind its back.
struct DescriptorCase {
    const char* name;
    const char* folder;  // the descriptor's number follows; @ for this process's number
    bool pipe;           // else a file, opened and written into before the run
};

class OutputFileDescriptors : public OutputFilePosix,
                              public testing::WithParamInterface<DescriptorCase> {};

TEST_P(OutputFileDescriptors, AreWrittenStraightInto) {
    int ends[2] = {-1, -1};  // read end, write end
    if (GetParam().pipe) {
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    } else {
        ends[1] = open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(ends[1], 0);
        ASSERT_EQ(write(ends[1], "head\n", 5), 5);
    }
    struct stat before {};
    ASSERT_EQ(fstat(ends[1], &before), 0);
    std::string path = GetParam().folder;
    if (path.find('@') != std::string::npos)
        path.replace(path.find('@'), 1, std::to_string(getpid()));
    path += std::to_string(ends[1]);
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(file.create(path, 0, &error)) << error;
    ASSERT_TRUE(file.write("new\n", 4, &error)) << error;
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(file.notes(), std::vector<std::string>{
                                path + (GetParam().pipe ? " is a FIFO" : " is a file") + STRAIGHT});
    EXPECT_FALSE(file.shares_standard_output());
    close(ends[1]);
    if (GetParam().pipe) {
        char text[16] = {};
        EXPECT_EQ(read(ends[0], text, sizeof text), 4);
        EXPECT_STREQ(text, "new\n");
        close(ends[0]);
    } else {
        struct stat after {};
        ASSERT_EQ(stat((dir / "out.txt").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file open was replaced";
        EXPECT_EQ(read_file(dir / "out.txt"), "head\nnew\n");
    }
    EXPECT_EQ(entries(), GetParam().pipe ? 0u : 1u) << "no temporary file, no lock file";
}

INSTANTIATE_TEST_SUITE_P(Paths, OutputFileDescriptors,
                         testing::Values(DescriptorCase{"proc_self_pipe", "/proc/self/fd/", true},
                                         DescriptorCase{"dev_fd_pipe", "/dev/fd/", true},
                                         DescriptorCase{"dev_fd_file", "/dev/fd/", false},
                                         DescriptorCase{"proc_pid_file", "/proc/@/fd/", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// /dev/stdout, with standard output a file: written through it, and known
// to be standard output, so that the result goes elsewhere.
TEST_F(OutputFilePosix, DevStdoutIsStandardOutputsOwnFile) {
    const fs::path out = dir / "out.txt";
    auto child = [&] {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) std::_Exit(2);
        OutputFile file(termination, TEST_OWNER);
        std::string error;
        const bool ok = file.create("/dev/stdout", 0, &error) && file.write("new\n", 4, &error) &&
                        file.commit(&error);
        std::fprintf(stderr, "%s|%d", error.c_str(), file.shares_standard_output() ? 1 : 0);
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "^\\|1$");
    EXPECT_EQ(read_file(out), "new\n");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(OutputFilePosix, ADescriptorOpenOnAFolderIsRefused) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    EXPECT_FALSE(file.create(path, 0, &error));
    close(fd);
    EXPECT_EQ(error, "Cannot create " + path + ": Is a directory");
    EXPECT_EQ(entries(), 0u);
}

// A FIFO that no program reads yet: the run says that it waits for a reader
// before it does, and only then.
TEST_F(OutputFilePosix, AFifoWithoutAReaderIsSaidBeforeTheWait) {
    const fs::path fifo = dir / "p";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    for (const bool reader_first : {true, false}) {
        int reader = reader_first ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        std::vector<std::string> said;
        OutputFile file(termination, TEST_OWNER);
        // The notice comes on the run's own thread, before the wait: the
        // reader it opens ends the wait at once.
        file.set_reader_wait([&](const std::string& shown) {
            said.push_back(shown);
            reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        });
        std::string error;
        ASSERT_TRUE(file.create(fifo.native(), 0, &error)) << error;
        ASSERT_TRUE(file.write("new\n", 4, &error)) << error;
        ASSERT_TRUE(file.commit(&error)) << error;
        EXPECT_EQ(said, reader_first ? std::vector<std::string>{}
                                     : std::vector<std::string>{fifo.native()});
        char text[16] = {};
        EXPECT_EQ(read(reader, text, sizeof text), 4);
        EXPECT_STREQ(text, "new\n");
        close(reader);
    }
}

// A target's name as long as a long name's shortened one: it has names of
// its own, and a run into each goes while the other holds its lock.
TEST_F(OutputFilePosix, AShortenedNameIsNeverAnotherTargetsOwn) {
    const std::string longest(255, 'n');
    const std::string lock = lock_name(longest, "visor");
    const std::string stem = lock.substr(1, lock.size() - 1 - std::string(".visor~lock").size());
    OutputFile first(termination, TEST_OWNER);
    OutputFile second(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(first.create((dir / longest).native(), 0, &error)) << error;
    ASSERT_TRUE(second.create((dir / stem).native(), 0, &error)) << error;
    ASSERT_TRUE(second.commit(&error)) << error;
    ASSERT_TRUE(first.commit(&error)) << error;
    EXPECT_EQ(entries(), 2u);
}

}  // namespace
