#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/output_file.h"

namespace {

int descriptor(intptr_t file) {
    return static_cast<int>(file);
}

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The directory that holds `path`, absolute, for messages.
std::string absolute_directory_of(const std::string& path) {
    std::string dir = directory_of(path);
    char* resolved = ::realpath(dir.c_str(), nullptr);
    if (!resolved) return dir;
    std::string result = resolved;
    std::free(resolved);
    return result;
}

std::string describe(const char* what, const std::string& path, int error_number) {
    return std::string(what) + " " + path + ": " + std::strerror(error_number);
}

// The cleanup on termination: unlink is async-signal-safe.
void unlink_path(void* path) {
    ::unlink(static_cast<const char*>(path));
}

}  // namespace

OutputFile::~OutputFile() {
    remove_temporary();
}

bool OutputFile::create(const std::string& path, uint64_t expected_size, std::string* err) {
    remove_temporary();
    path_ = path;
    // What can be known before generating is checked now, not after 131 MB.
    struct stat old {};
    const bool replacing = ::lstat(path.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) {
        *err = describe("Cannot create", path, EISDIR);
        return false;
    }
    if (!open_temporary(err)) return false;
    const size_t slash = path.rfind('/');
    absolute_path_ = absolute_directory_of(path) + "/" +
                     (slash == std::string::npos ? path : path.substr(slash + 1));
    if (replacing && S_ISREG(old.st_mode)) {
        // A read-only file is refused as creating a file over it would be; a
        // writable one passes its permissions on to the new file.
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            *err = describe("Cannot create", path, errno);
            remove_temporary();
            return false;
        }
        ::fchmod(descriptor(file_), old.st_mode & 07777);
    }
    return check_room(expected_size, replacing, err);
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
        temp_path_ = path_ + suffix;
        cleanup_ = termination_.add(unlink_path, const_cast<char*>(temp_path_.c_str()));
        file_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file_ >= 0) {
            used_ = 0;
            write_error_.clear();
            return true;
        }
        const int error_number = errno;
        cleanup_.clear();
        if (error_number != EEXIST) {
            temp_path_.clear();
            *err = "Cannot create a temporary file in " + absolute_directory_of(path_) + " for " +
                   path_ + ": " + std::strerror(error_number);
            return false;
        }
    }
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
    // rename replaces a symbolic link named `path` itself, never its target.
    if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
        *err = describe("Cannot replace", path_, errno);
        remove_temporary();
        return false;
    }
    cleanup_.clear();
    temp_path_.clear();
    int dir = ::open(directory_of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
    return true;
}

void OutputFile::remove_temporary() {
    if (file_ >= 0) ::close(descriptor(file_));
    file_ = -1;
    cleanup_.clear();
    if (!temp_path_.empty()) {
        ::unlink(temp_path_.c_str());
        temp_path_.clear();
    }
}
