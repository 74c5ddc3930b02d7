#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/output_file.h"

namespace {

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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
    std::random_device seed;
    std::mt19937 random(seed());
    // O_EXCL with 0666 (less the umask): a fresh name that no link can redirect,
    // with the permissions that a plainly created file would get.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        temp_path_ = path + suffix;
        fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        *err = describe("Cannot create", path, errno);
        temp_path_.clear();
        return false;
    }
    cleanup_ = termination_.add(unlink_path, temp_path_.data());
    struct statvfs fs {};
    if (fstatvfs(fd_, &fs) == 0 &&
        static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize < expected_size) {
        *err = "Not enough free space for " + path + ": about " +
               std::to_string(expected_size / 1000000 + 1) + " MB are needed.";
        remove_temporary();
        return false;
    }
    used_ = 0;
    write_error_.clear();
    return true;
}

bool OutputFile::flush_buffer(std::string* err) {
    size_t done = 0;
    while (done < used_) {
        ssize_t n = ::write(fd_, buffer_.get() + done, used_ - done);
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

bool OutputFile::write(const char* data, size_t length, std::string* err) {
    if (fd_ < 0 || !write_error_.empty()) {
        *err = fd_ < 0 ? "No file to write: " + path_ : write_error_;
        return false;
    }
    while (length > 0) {
        if (used_ == BUFFER_SIZE && !flush_buffer(err)) return false;
        size_t n = std::min(length, BUFFER_SIZE - used_);
        std::memcpy(buffer_.get() + used_, data, n);
        used_ += n;
        data += n;
        length -= n;
    }
    return true;
}

bool OutputFile::commit(std::string* err) {
    if (fd_ < 0) {
        *err = "No file to complete: " + path_;
        return false;
    }
    if (!write_error_.empty()) {
        *err = write_error_;
        remove_temporary();
        return false;
    }
    if (!flush_buffer(err)) {
        remove_temporary();
        return false;
    }
    if (fsync(fd_) != 0 || ::close(fd_) != 0) {
        *err = describe("Cannot write", path_, errno);
        fd_ = -1;
        remove_temporary();
        return false;
    }
    fd_ = -1;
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
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    cleanup_.clear();
    if (!temp_path_.empty()) {
        ::unlink(temp_path_.c_str());
        temp_path_.clear();
    }
}
