// The operations of the output file on Linux (output_system.h): descriptors
// reached through the open folder, the direct write into a FIFO, a device or
// an own descriptor, and the temporary file. Where a path leads, what the new
// file keeps, the lock and the end of a commit are in the files that
// output_linux.h names.
#include <errno.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/output/linux/output_linux.h"
#include "platform/output/output_messages.h"
#include "platform/text/error_text.h"

namespace {

// Closes `fd` when open and marks it closed; the close's result.
int close_descriptor(int* fd) {
    const int closed = *fd >= 0 ? ::close(*fd) : 0;
    *fd = -1;
    return closed;
}

// Opens the FIFO `path` for writing, calling `reader_wait` first when no
// program reads it yet; -1 with errno set on failure.
int open_fifo(const std::string& path, const std::function<void()>& reader_wait) {
    // Without waiting first: a FIFO that no program reads refuses at once,
    // and the run says that it waits before it does.
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    if (errno != ENXIO) return -1;
    reader_wait();
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

void SystemFileDeleter::operator()(SystemFile* file) const {
    close_descriptor(&file->file);
    close_descriptor(&file->kept);
    close_descriptor(&file->lock);
    close_descriptor(&file->folder_fd);
    delete file;
}

SystemFilePointer make_system_file() {
    return SystemFilePointer(new SystemFile);
}

std::string_view path_separators() {
    return "/";
}

bool find_target(SystemFile& file, const std::string& path, const std::string& shown,
                 FoundTarget* target, std::string* err) {
    PathEnd end;
    if (!follow_path(path, shown, &end, err)) return false;
    file.final_path = end.final_path;
    file.descriptor = end.descriptor;
    file.name = name_of(end.final_path);
    file.folder = absolute_directory_of(end.final_path);
    target->kind = end.kind;
    target->own_descriptor = end.descriptor >= 0;
    target->folder = file.folder;
    target->name = file.name;
    // A descriptor's link is named as given: where it leads is no path.
    target->absolute_path = end.through_descriptor ? absolute(path) : file.folder + "/" + file.name;
    return true;
}

bool check_target_folder(SystemFile&, const std::string& path, const std::string& shown,
                         std::string* err) {
    const std::string dir = directory_of(path);
    struct stat st {};
    const int error_number = ::stat(dir.c_str(), &st) == 0 ? (st.st_nlink > 0 ? 0 : ENOENT) : errno;
    if (error_number == 0) return true;
    const std::string where = absolute_directory_of(path);
    *err = dir == "." && error_number == ENOENT
               ? removed_folder(shown, where, true)
               : cannot_create_temporary(where, shown, error_text(error_number));
    return false;
}

bool open_direct(SystemFile& file, const std::function<void()>& reader_wait, TargetKind* kind,
                 bool* standard_output, std::string* reason) {
    // An own descriptor is written through a copy of it; a FIFO or a device
    // is opened with no O_CREAT: what is opened is what was looked at, or nothing.
    int fd = -1;
    if (file.descriptor >= 0) {
        fd = ::fcntl(file.descriptor, F_DUPFD_CLOEXEC, 0);
    } else {
        struct stat st {};
        const bool fifo = ::stat(file.final_path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
        fd = fifo ? open_fifo(file.final_path, reader_wait)
                  : ::open(file.final_path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0) {
        *reason = error_text(errno);
        return false;
    }
    struct stat st {};
    *kind = ::fstat(fd, &st) == 0 ? kind_of(st.st_mode) : TargetKind::OTHER;
    struct stat out {};
    *standard_output =
        ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino;
    file.file = fd;
    return true;
}

bool open_folder(SystemFile& file, const std::string& shown, std::string* err) {
    // The folder, open for the lock file, for the removal of what earlier runs
    // left and for every name in it, so that a rename of the folder changes nothing.
    const std::string dir = directory_of(file.final_path);
    int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && errno == EACCES)  // a folder that may be written but not listed
        folder = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        *err = cannot_create_temporary(file.folder, shown, error_text(errno));
        return false;
    }
    file.folder_fd = folder;
    if (::fstat(folder, &file.folder_stat) == 0 && file.folder_stat.st_nlink == 0) {
        *err = removed_folder(shown, file.folder, dir == ".");
        return false;
    }
    // Before the lock file is made: in such a folder it could not be removed.
    return check_folder_flags(folder, shown, escape_controls(file.folder), err);
}

bool inspect_target(SystemFile& file, const std::string&, TargetKind* now, std::string*) {
    file.old = {};
    const bool present =
        ::fstatat(file.folder_fd, file.name.c_str(), &file.old, AT_SYMLINK_NOFOLLOW) == 0;
    file.start = present ? identity_of(file.old) : Identity{};
    *now = present ? kind_of(file.old.st_mode) : TargetKind::MISSING;
    return true;
}

void name_temporary(SystemFile& file, const std::string& name) {
    file.temp_name = name;
}

Created create_temporary(SystemFile& file, std::string* reason) {
    // O_EXCL with 0666 (less the umask): a fresh name that no link can
    // redirect, with the permissions that a plainly created file would get.
    file.file = ::openat(file.folder_fd, file.temp_name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.file >= 0) return Created::CREATED;
    const int error_number = errno;
    *reason = error_text(error_number);
    return error_number == EEXIST ? Created::TAKEN : Created::FAILED;
}

// unlinkat is async-signal-safe, and the open folder finds the files even
// where the folder has been renamed. The lock file goes while the lock is
// still held, as at the end of any run.
void remove_on_termination(void* context) {
    const auto* file = static_cast<const SystemFile*>(context);
    ::unlinkat(file->folder_fd, file->temp_name.c_str(), 0);
    if (file->lock >= 0) remove_lock_file(file->folder_fd, file->lock_name.c_str(), file->lock);
}

bool take_over(SystemFile& file, const std::string& shown, std::string* note, std::string* err) {
    if (!check_replaceable(file.folder_fd, file.name, shown, escape_controls(file.folder), file.old,
                           file.folder_stat, err))
        return false;
    *note = keep_attributes(file.folder_fd, file.name, file.file, shown, file.old);
    return true;
}

bool free_space(SystemFile& file, uint64_t* available) {
    struct statvfs fs {};
    if (fstatvfs(file.file, &fs) != 0) return false;
    *available = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    return true;
}

bool write_all(SystemFile& file, const char* data, size_t length, std::string* reason) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(file.file, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *reason = error_text(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool sync_and_close(SystemFile& file, std::string* reason) {
    const int fd = file.file;
    file.file = -1;
    // A copy of the descriptor stays open past the close: through it the file
    // system is written to disk where the folder cannot be opened to be.
    const int kept = fsync(fd) == 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    const int closed = kept >= 0 ? ::close(fd) : -1;
    if (kept < 0 || closed != 0) {
        const int error_number = errno;
        ::close(kept < 0 ? fd : kept);
        *reason = error_text(error_number);
        return false;
    }
    file.kept = kept;
    return true;
}

bool close_file(SystemFile& file, std::string* reason) {
    close_descriptor(&file.kept);
    // No fsync: a FIFO or a device has nothing to keep through a power cut.
    if (close_descriptor(&file.file) == 0) return true;
    if (reason) *reason = error_text(errno);
    return false;
}

bool remove_temporary(SystemFile& file) {
    if (file.temp_name.empty()) return true;
    return ::unlinkat(file.folder_fd, file.temp_name.c_str(), 0) == 0 || errno == ENOENT;
}

std::string temporary_path(const SystemFile& file) {
    return folder_now(file.folder_fd, file.folder) + "/" + file.temp_name;
}

void release(SystemFile& file) {
    if (file.lock >= 0) remove_lock_file(file.folder_fd, file.lock_name.c_str(), file.lock);
    close_descriptor(&file.lock);  // the lock goes with the descriptor
    close_descriptor(&file.kept);
    close_descriptor(&file.folder_fd);
}
