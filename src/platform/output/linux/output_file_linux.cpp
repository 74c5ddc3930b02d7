// The output file on Linux: the atomic replace of a file, or the direct
// write into a FIFO or a device. Where a path leads, what the new file keeps
// and the lock are in the files that output_file_linux.h names.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <random>

#include "platform/output/linux/output_file_linux.h"
#include "platform/output/output_file.h"
#include "platform/text/error_text.h"
#include "platform/text/messages.h"

namespace {

int descriptor(intptr_t file) {
    return static_cast<int>(file);
}

// Why `shown` cannot be created when the folder `where`, which `dir` names, is gone.
std::string removed_folder(const std::string& shown, const std::string& dir,
                           const std::string& where) {
    return message_text(dir == "."
                            ? tr("Cannot create {1}: the current folder {2} has been removed.")
                            : tr("Cannot create {1}: the folder {2} has been removed."),
                        {shown, escape_controls(where)});
}

std::string cannot_create_temporary(const std::string& folder, const std::string& shown,
                                    int error_number) {
    return message_text(tr("Cannot create a temporary file in {1} for {2}: {3}"),
                        {escape_controls(folder), shown, error_text(error_number)});
}

}  // namespace

bool OutputFile::check_folder(const std::string& path, std::string* err) {
    const std::string shown = escape_controls(path);
    if (!names_a_file(path, "/")) {
        *err = cannot_create(shown, not_a_file_name());
        return false;
    }
    const std::string dir = directory_of(path);
    struct stat st {};
    const int error_number = ::stat(dir.c_str(), &st) == 0 ? (st.st_nlink > 0 ? 0 : ENOENT) : errno;
    if (error_number == 0) {
        // A target that no run could write is said before anything is asked.
        FoundTarget found;
        return find_target(path, shown, &found, err);
    }
    const std::string where = absolute_directory_of(path);
    if (dir == "." && error_number == ENOENT) {
        *err = removed_folder(shown, dir, where);
    } else {
        *err = cannot_create_temporary(where, shown, error_number);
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
    direct_ = TargetKind::MISSING;
    standard_output_ = false;
    path_ = path;
    // What can be known before generating is checked now, not after 131 MB,
    // and a path that names no file is refused before anything is touched.
    if (!names_a_file(path, "/")) {
        *err = cannot_create(shown(), not_a_file_name());
        return false;
    }
    FoundTarget found;
    if (!find_target(path, shown(), &found, err)) return false;
    const std::string& final_path = found.final_path;
    name_ = name_of(final_path);
    folder_ = absolute_directory_of(final_path);
    // A descriptor's link is named as given: where it leads is no path.
    absolute_path_ =
        found.through_descriptor ? absolute(path) : folder_.native() + "/" + name_.native();
    if (found.descriptor >= 0) return open_descriptor(found.descriptor, err);
    if (found.writing == TargetWriting::DIRECT) return open_direct(final_path, err);
    std::string reason;
    struct stat folder_stat {};
    if (!open_folder(final_path, &folder_stat, err) || !take_lock(err)) {
        release_lock();
        return false;
    }

    // Under the lock, what is there now: it may have changed since the look above.
    struct stat old {};
    const bool replacing =
        ::fstatat(descriptor(open_folder_), name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    start_ = replacing ? identity_of(old) : Identity{};
    if (replacing && target_writing(kind_of(old.st_mode), &reason) != TargetWriting::REPLACE) {
        *err = cannot_create(shown(), reason.empty()
                                          ? message_text(tr("it changed while the run started."))
                                          : reason);
        release_lock();
        return false;
    }
    if (!open_temporary(err)) {
        release_lock();
        return false;
    }
    if (replacing &&
        (!check_replaceable(descriptor(open_folder_), name_.native(), shown(),
                            escape_controls(folder_.native()), old, folder_stat, err))) {
        remove_temporary();
        release_lock();
        return false;
    }
    if (replacing) {
        const std::string note = keep_attributes(descriptor(open_folder_), name_.native(),
                                                 descriptor(file_), shown(), old);
        if (!note.empty()) notes_.push_back(note);
    }
    if (!check_room(expected_size, replacing, err)) {
        release_lock();
        return false;
    }
    return true;
}

bool OutputFile::open_folder(const std::string& final_path, struct stat* folder_stat,
                             std::string* err) {
    // The folder, open for the lock file, for the removal of what earlier runs
    // left and for every name in it, so that a rename of the folder changes nothing.
    const std::string dir = directory_of(final_path);
    int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && errno == EACCES)  // a folder that may be written but not listed
        folder = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        *err = cannot_create_temporary(folder_.native(), shown(), errno);
        return false;
    }
    open_folder_ = folder;
    if (::fstat(folder, folder_stat) == 0 && folder_stat->st_nlink == 0) {
        *err = removed_folder(shown(), dir, folder_.native());
        return false;
    }
    // Before the lock file is made: in such a folder it could not be removed.
    return check_folder_flags(folder, shown(), escape_controls(folder_.native()), err);
}

bool OutputFile::take_lock(std::string* err) {
    lock_name_ = lock_name(name_.native());
    int lock = -1;
    std::string why;
    const std::string lock_shown = escape_controls((folder_ / lock_name_).native());
    const LockResult locked =
        lock_file(descriptor(open_folder_), lock_name_.c_str(), lock_shown, &lock, &why);
    if (locked == LockResult::BUSY) {
        // A run holds the lock as any program may: which of the two holds it
        // cannot be told.
        *err = cannot_create(
            shown(), message_text(tr("another run or another program holds its lock file {1}."),
                                  {lock_shown}));
        return false;
    }
    if (locked == LockResult::HELD) {
        lock_ = lock;
        remove_leftovers();
    } else {
        notes_.push_back(not_locked_note(shown(), why));
    }
    return true;
}

bool OutputFile::open_direct(const std::string& final_path, std::string* err) {
    // No O_CREAT: what is opened is what was looked at, or nothing.
    struct stat st {};
    const bool fifo = ::stat(final_path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    const int fd =
        fifo ? open_fifo(final_path) : ::open(final_path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *err = describe(tr("Cannot create {1}: {2}"), shown(), errno);
        return false;
    }
    return take_direct(fd, false, err);
}

int OutputFile::open_fifo(const std::string& final_path) {
    // Without waiting first: a FIFO that no program reads refuses at once,
    // and the run says that it waits before it does.
    int fd = ::open(final_path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    if (errno != ENXIO) return -1;
    if (reader_wait_) reader_wait_(shown());
    do {
        fd = ::open(final_path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool OutputFile::open_descriptor(int descriptor, std::string* err) {
    const int fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        *err = describe(tr("Cannot create {1}: {2}"), shown(), errno);
        return false;
    }
    return take_direct(fd, true, err);
}

bool OutputFile::take_direct(int fd, bool any_open_file, std::string* err) {
    struct stat st {};
    std::string reason;
    const TargetKind kind = ::fstat(fd, &st) == 0 ? kind_of(st.st_mode) : TargetKind::OTHER;
    const bool open_file =
        any_open_file && (kind == TargetKind::REGULAR || kind == TargetKind::SOCKET);
    if (!open_file && target_writing(kind, &reason) != TargetWriting::DIRECT) {
        ::close(fd);
        *err = cannot_create(shown(), message_text(tr("it changed while the run started.")));
        return false;
    }
    struct stat out {};
    standard_output_ =
        ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino;
    direct_ = kind;
    file_ = fd;
    used_ = 0;
    write_error_.clear();
    return true;
}

bool OutputFile::open_temporary(std::string* err) {
    std::random_device seed;
    std::mt19937 random(seed());
    // O_EXCL with 0666 (less the umask): a fresh name that no link can redirect,
    // with the permissions that a plainly created file would get. It is
    // registered for removal before it exists, so that no signal can leave it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_name_ = temporary_name(name_.native(), static_cast<uint32_t>(random()));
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
            *err = cannot_create_temporary(folder_.native(), shown(), error_number);
            return false;
        }
    }
    temp_name_.clear();
    temp_path_.clear();
    *err = describe(tr("Cannot create {1}: {2}"), shown(), EEXIST);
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
            write_error_ = describe(tr("Cannot write {1}: {2}"), shown(), n < 0 ? errno : ENOSPC);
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
    if (direct_ != TargetKind::MISSING) return finish_direct(err);
    const int file = descriptor(file_);
    file_ = -1;
    // A copy of the descriptor stays open past the close: through it the file
    // system is written to disk where the folder cannot be opened to be.
    const int kept = fsync(file) == 0 ? ::fcntl(file, F_DUPFD_CLOEXEC, 0) : -1;
    const int closed = kept >= 0 ? ::close(file) : -1;
    if (kept < 0 || closed != 0) {
        const int error_number = errno;
        ::close(kept < 0 ? file : kept);
        *err = describe(tr("Cannot write {1}: {2}"), shown(), error_number);
        remove_temporary();
        return false;
    }
    const bool placed = put_in_place(kept, err);
    ::close(kept);
    return placed;
}

bool OutputFile::finish_direct(std::string* err) {
    // No fsync: a FIFO or a device has nothing to keep through a power cut.
    const int closed = ::close(descriptor(file_));
    file_ = -1;
    if (closed != 0) {
        *err = describe(tr("Cannot write {1}: {2}"), shown(), errno);
        return false;
    }
    notes_.push_back(direct_write_note(escape_controls(absolute_path_), direct_));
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
