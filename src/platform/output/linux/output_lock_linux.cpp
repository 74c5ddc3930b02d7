// The lock that keeps two runs out of one output file: an flock on a lock
// file of the writing program's own name beside the file.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "platform/output/linux/output_linux.h"
#include "platform/output/output_messages.h"
#include "platform/text/error_text.h"
#include "platform/text/messages.h"

namespace {

// Each retry follows a run that removed its lock file as it ended.
constexpr int MAX_LOCK_ATTEMPTS = 100;
// Readable by all: an flock needs only a descriptor open for reading, so
// every user who may write the file can take the lock, whoever made it.
constexpr mode_t LOCK_FILE_MODE = 0444;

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

// Opens the lock file `name` in `dir`, creating it readable by all if it is
// not there; a name that holds anything but a regular file is not opened,
// so that no device, FIFO or link is touched. -1 with `why` filled on failure.
int open_lock_file(int dir, const char* name, const std::string& shown, std::string* why) {
    const int created =
        ::openat(dir, name, O_CREAT | O_EXCL | O_RDONLY | O_NOFOLLOW | O_CLOEXEC, LOCK_FILE_MODE);
    if (created >= 0) {
        ::fchmod(created, LOCK_FILE_MODE);  // whatever the umask
        return created;
    }
    if (errno != EEXIST) {
        *why = lock_cannot_be_created(shown, error_text(errno));
        return -1;
    }
    struct stat st {};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        const std::string what =
            S_ISLNK(st.st_mode) ? a_link() : target_kind_text(kind_of(st.st_mode));
        *why = lock_name_taken(shown, what);
        return -1;
    }
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return -2;  // removed by the run that held it: try again
        *why = lock_cannot_be_opened(shown, error_text(errno));
        return -1;
    }
    // Replaced by something else between the look and the open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *why =
            message_text(tr("the name of its lock file, {1}, is taken by something else"), {shown});
        return -1;
    }
    return fd;
}

}  // namespace

LockResult lock_file(int dir, const char* lock_name, const std::string& lock_shown, int* lock,
                     std::string* why) {
    for (int attempt = 0; attempt < MAX_LOCK_ATTEMPTS; ++attempt) {
        const int fd = open_lock_file(dir, lock_name, lock_shown, why);
        if (fd == -2) continue;
        if (fd < 0) return LockResult::NONE;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Not removed when not locked: it may be another run's all the same.
            const int error_number = errno;
            ::close(fd);
            if (error_number == EWOULDBLOCK) return LockResult::BUSY;
            *why = message_text(tr("its lock file {1} cannot be locked: {2}"),
                                {lock_shown, error_text(error_number)});
            return LockResult::NONE;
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

void remove_lock_file(int dir, const char* name, int lock) {
    struct stat st {};
    if (names_file(dir, name, lock) && ::fstat(lock, &st) == 0 && st.st_size == 0)
        ::unlinkat(dir, name, 0);
}

LockResult take_lock(SystemFile& file, const std::string& lock_name, std::string* lock_shown,
                     std::string* why) {
    file.lock_name = lock_name;
    *lock_shown = escape_controls((std::filesystem::path(file.folder) / lock_name).native());
    int lock = -1;
    const LockResult locked =
        lock_file(file.folder_fd, file.lock_name.c_str(), *lock_shown, &lock, why);
    if (locked == LockResult::HELD) file.lock = lock;
    return locked;
}
