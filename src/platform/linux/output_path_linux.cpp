// Where an output path leads: its folder, absolute, and the file at the end
// of any symbolic links.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/linux/error_text.h"
#include "platform/linux/output_file_linux.h"
#include "platform/messages.h"

namespace {

// As many links as the system itself follows before it gives up (ELOOP).
constexpr int MAX_LINKS = 40;
// Linux appends this to a /proc/self link whose target has been removed.
constexpr char DELETED_SUFFIX[] = " (deleted)";

// What a /proc/self link names, without the mark of a removed folder.
std::string proc_link(const std::string& link) {
    char target[PATH_MAX];
    // One byte is kept spare; readlink adds no terminator, so only the n bytes it returns are
    // used, and a failure or an empty link gives "".
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) return "";
    std::string result(target, static_cast<size_t>(n));
    const size_t mark = sizeof DELETED_SUFFIX - 1;
    // "/a/b (deleted)" becomes "/a/b"; a name that is only the mark is kept as it is.
    if (result.size() > mark && result.compare(result.size() - mark, mark, DELETED_SUFFIX) == 0)
        result.resize(result.size() - mark);
    return result;
}

// The current folder, absolute, even once it has been removed.
std::string current_folder() {
    char buffer[PATH_MAX];
    // getcwd fails once the folder is removed; the proc link still names where it was, and "." is
    // the last resort.
    if (::getcwd(buffer, sizeof buffer)) return buffer;
    const std::string named = proc_link("/proc/self/cwd");
    return named.empty() ? "." : named;
}

}  // namespace

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "a" gives ".", "/a" gives "/", "x/y/z" gives "x/y".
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
    // "./out" becomes base + "/out", with no "/." left in the middle.
    if (path.rfind("./", 0) == 0) return base + path.substr(1);
    return base + "/" + path;
}

std::string absolute_directory_of(const std::string& path) {
    const std::string dir = directory_of(path);
    char* resolved = ::realpath(dir.c_str(), nullptr);
    // realpath fails on a folder that does not exist; the textual form is shown instead.
    if (!resolved) return absolute(dir);
    std::string result = resolved;
    ::free(resolved);
    return result;
}

std::string folder_now(int dir, const std::string& fallback) {
    // The link of an open descriptor follows renames of the folder; anything but an absolute path
    // gives the fallback.
    const std::string named = proc_link("/proc/self/fd/" + std::to_string(dir));
    return named.empty() || named[0] != '/' ? fallback : named;
}

std::string describe(const char* pattern, const std::string& shown, int error_number) {
    // {1} takes the shown path and {2} the system's reason.
    return message_text(pattern, {shown, error_text(error_number)});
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

bool follow_links(const std::string& path, const std::string& shown, std::string* final_path,
                  TargetKind* kind, std::string* err) {
    std::string current = path;
    // Each pass looks at one name: a missing name or a non-link ends the walk, and a link is read
    // and followed.
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            // Missing at the first step is a file still to be created; missing after a link means
            // the link dangles.
            if (links > 0 && errno == ENOENT) {
                *err = cannot_create(shown, message_text(tr("it is a link to {1}, which does "
                                                            "not exist."),
                                                         {escape_controls(absolute(current))}));
                return false;
            }
            *final_path = current;  // a new file, or a folder that the creation reports
            *kind = TargetKind::MISSING;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            // A path that names a folder directly passes here; only a folder reached through a
            // link is refused.
            if (links > 0 && S_ISDIR(st.st_mode)) {
                *err = cannot_create(shown, message_text(tr("it is a link to the folder {1}."),
                                                         {escape_controls(absolute(current))}));
                return false;
            }
            *final_path = current;
            *kind = kind_of(st.st_mode);
            return true;
        }
        // After 40 links are followed, a 41st is refused as the system would.
        if (links == MAX_LINKS) {
            *err = describe(tr("Cannot create {1}: {2}"), shown, ELOOP);
            return false;
        }
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
        // An empty link target is reported as ENOENT.
        if (n <= 0) {
            *err = describe(tr("Cannot create {1}: {2}"), shown, n < 0 ? errno : ENOENT);
            return false;
        }
        const std::string next(target, static_cast<size_t>(n));
        // A relative target is taken from the link's own folder: "out/a" pointing at "b" gives
        // "out/b".
        current = next[0] == '/' ? next : directory_of(current) + "/" + next;
    }
}
