#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/linux/error_text.h"
#include "platform/output_file.h"

namespace {

// As many links as the system itself follows before it gives up (ELOOP).
constexpr int MAX_LINKS = 40;
constexpr char DELETED_SUFFIX[] = " (deleted)";
constexpr char LOCK_SUFFIX[] = ".lock";
// Each retry follows a run that removed its lock file as it ended.
constexpr int MAX_LOCK_ATTEMPTS = 100;

int descriptor(intptr_t file) {
    return static_cast<int>(file);
}

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

// `path` made absolute without following links: for folders that may not exist.
std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    const std::string base = current_folder();
    if (path == ".") return base;
    if (path.rfind("./", 0) == 0) return base + path.substr(1);
    return base + "/" + path;
}

// The folder that holds `path`, absolute, for messages.
std::string absolute_directory_of(const std::string& path) {
    const std::string dir = directory_of(path);
    char* resolved = ::realpath(dir.c_str(), nullptr);
    if (!resolved) return absolute(dir);
    std::string result = resolved;
    std::free(resolved);
    return result;
}

// Where the open folder `dir` is now, absolute: it may have been renamed.
std::string folder_now(int dir, const std::string& fallback) {
    const std::string named = proc_link("/proc/self/fd/" + std::to_string(dir));
    return named.empty() || named[0] != '/' ? fallback : named;
}

// Why `path` cannot be created when the folder `where`, which `dir` names, is gone.
std::string removed_folder(const std::string& path, const std::string& dir,
                           const std::string& where) {
    return "Cannot create " + path + ": the " + (dir == "." ? "current " : "") + "folder " + where +
           " has been removed.";
}

std::string describe(const char* what, const std::string& path, int error_number) {
    return std::string(what) + " " + path + ": " + error_text(error_number);
}

std::string user_name(uid_t uid) {
    passwd entry{}, *found = nullptr;
    char buffer[1024];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
    return std::to_string(uid);
}

std::string group_name(gid_t gid) {
    group entry{}, *found = nullptr;
    char buffer[1024];
    if (getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found) return found->gr_name;
    return std::to_string(gid);
}

std::string owner_text(uid_t uid, gid_t gid) {
    return user_name(uid) + ":" + group_name(gid);
}

// Follows `path` through any symbolic links to the file it ends at, which
// may not exist yet when `path` is no link. Refuses a link that ends at
// nothing or at a folder, naming where it ends.
bool follow_links(const std::string& path, std::string* final_path, std::string* err) {
    std::string current = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (links > 0 && errno == ENOENT) {
                *err = "Cannot create " + path + ": it is a link to " + absolute(current) +
                       ", which does not exist.";
                return false;
            }
            *final_path = current;  // a new file, or a folder that the creation reports
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (links > 0 && S_ISDIR(st.st_mode)) {
                *err = "Cannot create " + path + ": it is a link to the folder " +
                       absolute(current) + ".";
                return false;
            }
            *final_path = current;
            return true;
        }
        if (links == MAX_LINKS) {
            *err = describe("Cannot create", path, ELOOP);
            return false;
        }
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
        if (n <= 0) {
            *err = describe("Cannot create", path, n < 0 ? errno : ENOENT);
            return false;
        }
        const std::string next(target, static_cast<size_t>(n));
        current = next[0] == '/' ? next : directory_of(current) + "/" + next;
    }
}

// Checks that the existing file `name` in the open folder `dir` may be
// replaced. On failure fills `err`, naming the file as `path`.
bool check_replaceable(int dir, const std::string& name, const std::string& path,
                       const std::string& folder_text, const struct stat& old,
                       const struct stat& folder, std::string* err) {
    // A read-only file is refused as creating a file over it would be.
    if (::faccessat(dir, name.c_str(), W_OK, AT_EACCESS) != 0) {
        *err = describe("Cannot create", path, errno);
        return false;
    }
    // In a sticky folder (/tmp, a shared folder) only the file's owner, the
    // folder's owner or the administrator may replace the file.
    const uid_t me = ::geteuid();
    if ((folder.st_mode & S_ISVTX) && me != 0 && me != old.st_uid && me != folder.st_uid) {
        *err = "Cannot replace " + path + ": it belongs to " + user_name(old.st_uid) +
               ", and in the folder " + folder_text +
               " (sticky bit set) only a file's owner may replace it.";
        return false;
    }
    return true;
}

// Gives the new file `fd` the old one's owner and group where the system
// allows it, then its permissions (a change of owner clears the set-ID bits).
// Returns what the result should say when the owner or group could not be kept.
std::string keep_attributes(int fd, const std::string& path, const struct stat& old) {
    std::string note;
    struct stat made {};
    if (::fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        const int error_number = errno;
        if (made.st_gid != old.st_gid) {
            const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
            (void)ignored;
        }
        ::fstat(fd, &made);
        note = "The new " + path + " belongs to " + owner_text(made.st_uid, made.st_gid) +
               ", not to " + owner_text(old.st_uid, old.st_gid) +
               " as the previous one did: " + error_text(error_number) + ".";
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(old.st_mode & 07777));
        if (!note.empty()) note += " ";
        note += "The new " + path + " could not get the permissions " + mode +
                " of the previous one: " + std::strerror(errno) + ".";
    }
    return note;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name `name` in the open folder `dir` is the open file `file`.
// Async-signal-safe.
bool names_file(int dir, const char* name, int file) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(file, &opened) == 0 && ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           same_file(opened, named);
}

// Removes the lock file `name` from the open folder `dir` while `lock` still
// holds it, so that a run waiting for it sees it gone and makes a new one; a
// name that is no longer the locked file is someone else's. Async-signal-safe.
void remove_lock_file(int dir, const char* name, int lock) {
    if (names_file(dir, name, lock)) ::unlinkat(dir, name, 0);
}

enum class LockResult { HELD, BUSY, NONE };

// Takes the lock on the file `lock_name` in the open folder `dir`, creating
// it: an exclusive flock, which the system drops when the process ends. HELD
// puts the lock file's descriptor in `lock`. BUSY: another run holds it. NONE:
// the run goes unlocked, as on a file system without locks, or where the lock
// file cannot be created (the temporary file's creation then says why) or the
// name holds something other than a lock file, which is left as it is.
LockResult lock_file(int dir, const char* lock_name, int* lock) {
    for (int attempt = 0; attempt < MAX_LOCK_ATTEMPTS; ++attempt) {
        const int fd = ::openat(dir, lock_name, O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) return LockResult::NONE;
        struct stat st {};
        // A lock file is a regular file that nothing is ever written to.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) {
            ::close(fd);
            return LockResult::NONE;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Not removed when not locked: it may be another run's all the same.
            const bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            return busy ? LockResult::BUSY : LockResult::NONE;
        }
        // The run that held it may have removed it between the open and the
        // flock; a run that came after it then locks a new one of that name.
        if (names_file(dir, lock_name, fd)) {
            *lock = fd;
            return LockResult::HELD;
        }
        ::close(fd);
    }
    return LockResult::BUSY;
}

}  // namespace

bool OutputFile::check_folder(const std::string& path, std::string* err) {
    const std::string dir = directory_of(path);
    struct stat st {};
    const int error_number = ::stat(dir.c_str(), &st) == 0 ? (st.st_nlink > 0 ? 0 : ENOENT) : errno;
    if (error_number == 0) return true;
    const std::string where = absolute_directory_of(path);
    if (dir == "." && error_number == ENOENT) {
        *err = removed_folder(path, dir, where);
    } else {
        *err = "Cannot create a temporary file in " + where + " for " + path + ": " +
               error_text(error_number);
    }
    return false;
}

// The cleanup on termination: unlinkat is async-signal-safe, and the open
// folder finds the files even where the folder has been renamed. The lock file
// goes while the lock is still held, as at the end of any run.
void OutputFile::remove_on_termination(void* self) {
    const auto* file = static_cast<const OutputFile*>(self);
    const int folder = descriptor(file->open_folder_);
    ::unlinkat(folder, file->temp_name_.c_str(), 0);
    if (file->lock_ >= 0)
        remove_lock_file(folder, file->lock_name_.c_str(), descriptor(file->lock_));
}

bool OutputFile::create(const std::string& path, uint64_t expected_size, std::string* err) {
    remove_temporary();
    release_lock();
    notes_.clear();
    path_ = path;
    // What can be known before generating is checked now, not after 131 MB.
    std::string final_path;
    if (!follow_links(path, &final_path, err)) return false;
    name_ = name_of(final_path);
    folder_ = absolute_directory_of(final_path);
    absolute_path_ = folder_.native() + "/" + name_.native();

    // The folder, open for the lock file, for the removal of what earlier runs
    // left and for every name in it, so that a rename of the folder changes nothing.
    const std::string dir = directory_of(final_path);
    int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && errno == EACCES)  // a folder that may be written but not listed
        folder = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        *err = "Cannot create a temporary file in " + folder_.native() + " for " + path_ + ": " +
               error_text(errno);
        return false;
    }
    open_folder_ = folder;
    struct stat folder_stat {};
    if (::fstat(folder, &folder_stat) == 0 && folder_stat.st_nlink == 0) {
        *err = removed_folder(path_, dir, folder_.native());
        release_lock();
        return false;
    }
    lock_name_ = name_.native() + LOCK_SUFFIX;
    int lock = -1;
    const LockResult locked = lock_file(folder, lock_name_.c_str(), &lock);
    if (locked == LockResult::BUSY) {
        *err = "Cannot create " + path_ + ": another run is writing it.";
        release_lock();
        return false;
    }
    if (locked == LockResult::HELD) {
        lock_ = lock;
        remove_leftovers();
    }

    struct stat old {};
    const bool replacing = ::fstatat(folder, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && S_ISDIR(old.st_mode)) {
        *err = describe("Cannot create", path_, EISDIR);
        release_lock();
        return false;
    }
    if (!open_temporary(err)) {
        release_lock();
        return false;
    }
    if (replacing && S_ISREG(old.st_mode) &&
        !check_replaceable(folder, name_.native(), path_, folder_.native(), old, folder_stat,
                           err)) {
        remove_temporary();
        release_lock();
        return false;
    }
    if (replacing && S_ISREG(old.st_mode)) {
        const std::string note = keep_attributes(descriptor(file_), path_, old);
        if (!note.empty()) notes_.push_back(note);
    }
    if (!check_room(expected_size, replacing, err)) {
        release_lock();
        return false;
    }
    return true;
}

void OutputFile::remove_leftovers() {
    const int copy = ::openat(descriptor(open_folder_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return;
    DIR* listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return;
    }
    int count = 0;
    uint64_t bytes = 0;
    // Under the lock no live run writes here: every temporary file of this
    // name is one that a run ended by force (SIGKILL, a CPU limit) left.
    while (const dirent* entry = ::readdir(listing)) {
        if (!is_temporary_name(entry->d_name, name_.native())) continue;
        struct stat st {};
        if (::fstatat(descriptor(open_folder_), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(descriptor(open_folder_), entry->d_name, 0) == 0) {
            ++count;
            bytes += static_cast<uint64_t>(st.st_size);
        }
    }
    ::closedir(listing);
    note_removed(count, bytes);
}

bool OutputFile::open_temporary(std::string* err) {
    std::random_device seed;
    std::mt19937 random(seed());
    // O_EXCL with 0666 (less the umask): a fresh name that no link can redirect,
    // with the permissions that a plainly created file would get. It is
    // registered for removal before it exists, so that no signal can leave it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        temp_name_ = name_.native() + suffix;
        temp_path_ = folder_ / temp_name_;
        cleanup_ = termination_.add(remove_on_termination, this);
        file_ = ::openat(descriptor(open_folder_), temp_name_.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file_ >= 0) {
            used_ = 0;
            write_error_.clear();
            return true;
        }
        const int error_number = errno;
        cleanup_.clear();
        if (error_number != EEXIST) {
            temp_name_.clear();
            temp_path_.clear();
            *err = "Cannot create a temporary file in " + folder_.native() + " for " + path_ +
                   ": " + error_text(error_number);
            return false;
        }
    }
    temp_name_.clear();
    temp_path_.clear();
    *err = describe("Cannot create", path_, EEXIST);
    return false;
}

bool OutputFile::check_room(uint64_t expected_size, bool replacing, std::string* err) {
    struct statvfs fs {};
    if (fstatvfs(descriptor(file_), &fs) != 0)
        return true;  // nothing to go by: the writes will tell
    const uint64_t available = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    if (available >= expected_size) return true;
    return refuse_for_room(expected_size, available, replacing, err);
}

bool OutputFile::flush_buffer(std::string* err) {
    size_t done = 0;
    while (done < used_) {
        ssize_t n = ::write(descriptor(file_), buffer_.get() + done, used_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            write_error_ = describe("Cannot write", path_, n < 0 ? errno : ENOSPC);
            *err = write_error_;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    used_ = 0;
    return true;
}

bool OutputFile::commit(std::string* err) {
    if (!write_out(err)) return false;
    if (fsync(descriptor(file_)) != 0 || ::close(descriptor(file_)) != 0) {
        *err = describe("Cannot write", path_, errno);
        file_ = -1;
        remove_temporary();
        return false;
    }
    file_ = -1;
    const int folder = descriptor(open_folder_);
    // Within the open folder, wherever it is now. The name is the end of any
    // link, so the link stays and the file it points to is replaced.
    if (::renameat(folder, temp_name_.c_str(), folder, name_.c_str()) != 0) {
        *err = describe("Cannot replace", path_, errno);
        const std::string kept = folder_now(folder, folder_.native()) + "/" + temp_name_.native();
        if (!remove_temporary()) {
            *err += "; the new file could not be removed either and stays as " + kept;
            cleanup_.clear();
            temp_name_.clear();
            temp_path_.clear();
        }
        return false;
    }
    cleanup_.clear();
    temp_name_.clear();
    temp_path_.clear();
    absolute_path_ = folder_now(folder, folder_.native()) + "/" + name_.native();
    // The file is in place; only its survival through a power cut is in doubt.
    if (fsync(folder) != 0) {
        notes_.push_back("The folder of " + absolute_path_ + " could not be written to disk: " +
                         std::strerror(errno) + "; the new file may not survive a power cut.");
    }
    release_lock();
    return true;
}

bool OutputFile::remove_temporary() {
    if (file_ >= 0) ::close(descriptor(file_));
    file_ = -1;
    if (temp_name_.empty()) return true;
    const bool removed =
        ::unlinkat(descriptor(open_folder_), temp_name_.c_str(), 0) == 0 || errno == ENOENT;
    if (!removed) return false;
    cleanup_.clear();
    temp_name_.clear();
    temp_path_.clear();
    return true;
}

void OutputFile::release_lock() {
    cleanup_.clear();  // it needs the open folder and the lock file
    if (lock_ >= 0) {
        remove_lock_file(descriptor(open_folder_), lock_name_.c_str(), descriptor(lock_));
        ::close(descriptor(lock_));  // the lock goes with the descriptor
    }
    lock_ = -1;
    if (open_folder_ >= 0) ::close(descriptor(open_folder_));
    open_folder_ = -1;
}
