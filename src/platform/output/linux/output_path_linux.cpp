// Where an output path leads: its folder, absolute, and the file at the end
// of any symbolic links.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/output/linux/output_linux.h"
#include "platform/output/output_messages.h"
#include "platform/text/error_text.h"
#include "platform/text/messages.h"

namespace {

// As many links as the system itself follows before it gives up (ELOOP).
constexpr int MAX_LINKS = 40;
constexpr char DELETED_SUFFIX[] = " (deleted)";

// What a /proc/self link names, without the mark of a removed folder.
std::string proc_link(const std::string& link) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) return "";
    std::string result(target, static_cast<size_t>(n));
    const size_t mark = sizeof DELETED_SUFFIX - 1;
    if (result.size() > mark && result.compare(result.size() - mark, mark, DELETED_SUFFIX) == 0)
        result.resize(result.size() - mark);
    return result;
}

// The current folder, absolute, even once it has been removed.
std::string current_folder() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer)) return buffer;
    const std::string named = proc_link("/proc/self/cwd");
    return named.empty() ? "." : named;
}

}  // namespace

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    const std::string base = current_folder();
    if (path == ".") return base;
    if (path.rfind("./", 0) == 0) return base + path.substr(1);
    return base + "/" + path;
}

std::string absolute_directory_of(const std::string& path) {
    const std::string dir = directory_of(path);
    char* resolved = ::realpath(dir.c_str(), nullptr);
    if (!resolved) return absolute(dir);
    std::string result = resolved;
    ::free(resolved);
    return result;
}

std::string folder_now(int dir, const std::string& fallback) {
    const std::string named = proc_link("/proc/self/fd/" + std::to_string(dir));
    return named.empty() || named[0] != '/' ? fallback : named;
}

TargetKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return TargetKind::REGULAR;
    if (S_ISDIR(mode)) return TargetKind::FOLDER;
    if (S_ISFIFO(mode)) return TargetKind::FIFO;
    if (S_ISCHR(mode)) return TargetKind::CHARACTER_DEVICE;
    if (S_ISBLK(mode)) return TargetKind::BLOCK_DEVICE;
    if (S_ISSOCK(mode)) return TargetKind::SOCKET;
    return TargetKind::OTHER;
}

namespace {

bool all_digits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Whether the symbolic link `link` is one of /proc's links to an open
// descriptor, /proc/<process>/fd/N or /proc/<process>/task/<thread>/fd/N;
// `own` gets N when the process is this one, else -1.
bool is_descriptor_link(const std::string& link, int* own) {
    const std::string dir = directory_of(link);
    struct statfs fs {};
    if (!all_digits(name_of(link)) || name_of(dir) != "fd" || ::statfs(dir.c_str(), &fs) != 0 ||
        fs.f_type != PROC_SUPER_MAGIC)
        return false;
    char* resolved = ::realpath(dir.c_str(), nullptr);
    const std::string folder = resolved ? resolved : "";
    ::free(resolved);
    const std::string mine = "/proc/" + std::to_string(::getpid());
    const bool own_folder =
        folder == mine + "/fd" || (folder.rfind(mine + "/task/", 0) == 0 && folder.size() > 3 &&
                                   folder.compare(folder.size() - 3, 3, "/fd") == 0);
    const long number = std::strtol(name_of(link).c_str(), nullptr, 10);
    *own = own_folder && number <= INT_MAX ? static_cast<int>(number) : -1;
    return true;
}

// Where the descriptor link `link` leads: for this process's own descriptor,
// what it has open, written straight into; for another process's, an open
// pipe or socket, opened through the link; a file is reached by its path.
bool descriptor_target(const std::string& link, int own, PathEnd* found) {
    struct stat st {};
    if (own >= 0 ? ::fstat(own, &st) != 0 : ::stat(link.c_str(), &st) != 0) return false;
    if (own < 0) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && target[0] == '/') return false;  // a path, followed as any link is
    }
    found->final_path = link;
    found->kind = kind_of(st.st_mode);
    found->through_descriptor = true;
    found->descriptor = own;
    return true;
}

// Whether the file `path` has another file mounted on it (a bind mount): its
// name then cannot be given to another file.
bool is_mount_point(const std::string& path) {
    struct statx file {};
    struct statx folder {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &file) != 0)
        return false;
    if (file.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        return (file.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    const std::string dir = directory_of(path);
    return (file.stx_mask & STATX_MNT_ID) &&
           ::statx(AT_FDCWD, dir.c_str(), 0, STATX_MNT_ID, &folder) == 0 &&
           (folder.stx_mask & STATX_MNT_ID) && folder.stx_mnt_id != file.stx_mnt_id;
}

// Where `path` leads: `found`'s path and kind, through any symbolic links.
// Refuses, filling `err` with a message that names the path as `shown`, a
// link that ends at nothing or at a folder, or a loop.
bool follow_links(const std::string& path, const std::string& shown, PathEnd* found,
                  std::string* err) {
    std::string* final_path = &found->final_path;
    TargetKind* kind = &found->kind;
    std::string current = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (links > 0 && errno == ENOENT) {
                *err = cannot_create(shown, link_to_nothing(escape_controls(absolute(current))));
                return false;
            }
            *final_path = current;  // a new file, or a folder that the creation reports
            *kind = TargetKind::MISSING;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (links > 0 && S_ISDIR(st.st_mode)) {
                *err = cannot_create(shown, link_to_folder(escape_controls(absolute(current))));
                return false;
            }
            *final_path = current;
            *kind = kind_of(st.st_mode);
            return true;
        }
        int own = -1;
        if (is_descriptor_link(current, &own) && descriptor_target(current, own, found))
            return true;
        if (links == MAX_LINKS) {
            *err = cannot_create(shown, error_text(ELOOP));
            return false;
        }
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
        if (n <= 0) {
            *err = cannot_create(shown, error_text(n < 0 ? errno : ENOENT));
            return false;
        }
        const std::string next(target, static_cast<size_t>(n));
        current = next[0] == '/' ? next : directory_of(current) + "/" + next;
    }
}

}  // namespace

bool follow_path(const std::string& path, const std::string& shown, PathEnd* end,
                 std::string* err) {
    if (!follow_links(path, shown, end, err)) return false;
    // A file that is replaced, not one that an own descriptor has open.
    if (end->kind == TargetKind::REGULAR && end->descriptor < 0 &&
        is_mount_point(end->final_path)) {
        *err = cannot_create(shown, message_text(tr("another file is mounted on it (a bind "
                                                    "mount), and a mounted file cannot be "
                                                    "replaced.")));
        return false;
    }
    return true;
}
