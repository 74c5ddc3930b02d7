// What a replaced output file keeps on Linux (access control list, extended
// attributes), and the append-only and immutable flags that forbid a replace.
// These need a file system that has them: the temporary folder, or else a
// folder under the current one (the build tree, on disk, when ctest runs them).
#include <acl/libacl.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/acl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <random>

#include "platform/output/linux/output_file_posix.h"
#include "platform/output/output_file.h"
#include "platform/output/test_owner.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the current one, removed with what it holds.
class LocalDir {
public:
    LocalDir() {
        std::random_device seed;
        path_ = fs::current_path() / ("visor_test_" + std::to_string(seed()));
        fs::create_directory(path_);
    }
    ~LocalDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The first of `temporary` and `local` where `works` succeeds on a fresh file
// there; empty where neither has what it needs.
fs::path folder_where(const fs::path& temporary, const LocalDir& local,
                      const std::function<bool(const fs::path&)>& works) {
    for (const fs::path& folder : {temporary, local.path()}) {
        const fs::path probe = folder / "probe";
        std::ofstream{probe};
        const bool worked = works(probe);
        fs::remove(probe);
        if (worked) return folder;
    }
    return {};
}

// Sets or clears the chattr flags `flags` of `path`; false where the file
// system or the user cannot.
bool set_flags(const fs::path& path, int flags, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    int now = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
    now = on ? now | flags : now & ~flags;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
    if (fd >= 0) close(fd);
    return done;
}

// One thing the old file has: how to give it, and how to read it back.
struct KeptCase {
    const char* name;
    bool (*give)(const fs::path& file);  // false: this file system lacks it
    std::string (*read)(const fs::path& file);
};

bool give_acl(const fs::path& file) {
    if (chmod(file.c_str(), 0640) != 0) return false;
    const acl_t acl = acl_from_text("user::rw-,group::r--,other::---,user:65534:rw-,mask::rw-");
    const bool set = acl && acl_set_file(file.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    acl_free(acl);
    return set;
}

std::string read_acl(const fs::path& file) {
    const acl_t acl = acl_get_file(file.c_str(), ACL_TYPE_ACCESS);
    char* text = acl ? acl_to_any_text(acl, nullptr, ',', 0) : nullptr;
    const std::string result = text ? text : "none";
    acl_free(text);
    acl_free(acl);
    struct stat st {};
    stat(file.c_str(), &st);
    return result + " mode " + std::to_string(st.st_mode & 0777);
}

bool give_attribute(const fs::path& file) {
    return setxattr(file.c_str(), "user.note", "keep", 4, 0) == 0;
}

std::string read_attribute(const fs::path& file) {
    char value[64];
    const ssize_t n = getxattr(file.c_str(), "user.note", value, sizeof value);
    return n < 0 ? "none" : std::string(value, static_cast<size_t>(n));
}

class OutputFileKeeps : public OutputFilePosix, public testing::WithParamInterface<KeptCase> {};

// As `cp --preserve=all` keeps them; the group gets no more than it had.
TEST_P(OutputFileKeeps, WhatTheOldFileHad) {
    LocalDir local;
    const fs::path folder = folder_where(dir, local, GetParam().give);
    if (folder.empty()) GTEST_SKIP() << "no " << GetParam().name << " on the file systems at hand";
    const fs::path file_path = folder / "zadudo0.g";
    std::ofstream(file_path) << "old\n";
    ASSERT_TRUE(GetParam().give(file_path));
    const std::string had = GetParam().read(file_path);
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    ASSERT_TRUE(file.create(file_path.native(), 0, &error)) << error;
    ASSERT_TRUE(file.write("new\n", 4, &error)) << error;
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(read_file(file_path), "new\n");
    EXPECT_EQ(GetParam().read(file_path), had);
    EXPECT_TRUE(file.notes().empty()) << file.notes().front();
}

INSTANTIATE_TEST_SUITE_P(What, OutputFileKeeps,
                         testing::Values(KeptCase{"access_control_list", give_acl, read_acl},
                                         KeptCase{"extended_attribute", give_attribute,
                                                  read_attribute}),
                         [](const auto& info) { return std::string(info.param.name); });

// An append-only or immutable file, or a folder of that kind, is refused
// before anything is made: the rename at the end could not happen.
struct FlagCase {
    const char* name;
    bool on_folder;  // else on the file
    int flag;
    const char* refusal;  // @ for the folder, # for the file
};

class OutputFileFlags : public OutputFilePosix, public testing::WithParamInterface<FlagCase> {};

TEST_P(OutputFileFlags, AreRefusedBeforeWriting) {
    LocalDir local;
    const int flag = GetParam().flag;
    const fs::path folder = folder_where(dir, local, [flag](const fs::path& probe) {
        return set_flags(probe, flag, true) && set_flags(probe, flag, false);
    });
    if (folder.empty())
        GTEST_SKIP() << "cannot set chattr flags here (needs root and a file system that has them)";
    const fs::path file_path = folder / "zadudo0.g";
    std::ofstream(file_path) << "old\n";
    const fs::path flagged = GetParam().on_folder ? folder : file_path;
    ASSERT_TRUE(set_flags(flagged, flag, true));
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    EXPECT_FALSE(file.create(file_path.native(), 0, &error));
    set_flags(flagged, flag, false);
    std::string refusal = with_folder(GetParam().refusal, folder);
    refusal.replace(refusal.find('#'), 1, file_path.native());
    EXPECT_EQ(error, refusal);
    EXPECT_EQ(read_file(file_path), "old\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, OutputFileFlags,
    testing::Values(
        FlagCase{"append_only_file", false, FS_APPEND_FL,
                 "Cannot replace #: it is append-only (chattr +a)."},
        FlagCase{"immutable_file", false, FS_IMMUTABLE_FL,
                 "Cannot create #: Operation not permitted"},
        FlagCase{"append_only_folder", true, FS_APPEND_FL,
                 "Cannot create #: the folder @ is append-only (chattr +a), so no file in it can "
                 "be replaced or removed."},
        FlagCase{"immutable_folder", true, FS_IMMUTABLE_FL,
                 "Cannot create #: the folder @ is immutable (chattr +i), so no file in it can be "
                 "replaced or removed."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
