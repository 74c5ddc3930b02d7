#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/termination.h"

// A file written under a temporary name beside its final path and put in place
// only when complete, so that a failed or interrupted run never leaves a
// truncated file and never destroys the previous one.
class OutputFile {
public:
    // `termination` removes the temporary file if the run is ended from outside.
    explicit OutputFile(Termination& termination) : termination_(termination) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the temporary file unless it was committed.
    ~OutputFile();

    // Creates the temporary file beside `path` and checks, before anything is
    // written, what would make the run fail: `path` is a directory or a file that
    // cannot be written, its folder cannot be written, or the file system has no
    // room for `expected_size` more bytes. On failure fills `err` and returns false.
    bool create(const std::string& path, uint64_t expected_size, std::string* err);
    // Appends bytes (buffered). On failure, now or at an earlier write, fills
    // `err` and returns false.
    bool write(const char* data, size_t length, std::string* err);
    // Writes out the buffer, syncs the file, renames it over the final path and
    // syncs the directory. On failure fills `err`, removes the temporary file
    // and returns false.
    bool commit(std::string* err);
    // The final path made absolute, for messages; known once created.
    const std::string& absolute_path() const { return absolute_path_; }

private:
    bool open_temporary(std::string* err);
    bool check_room(uint64_t expected_size, bool replacing, std::string* err);
    // Fills `err` with why `expected_size` bytes do not fit in `available`,
    // removes the temporary file and returns false.
    bool refuse_for_room(uint64_t expected_size, uint64_t available, bool replacing,
                         std::string* err);
    bool flush_buffer(std::string* err);
    // Writes out what is buffered, first of a commit. On failure, now or at an
    // earlier write, fills `err`, removes the temporary file and returns false.
    bool write_out(std::string* err);
    void remove_temporary();

    // Written out in tens of microseconds, which the generator's wait for its
    // acknowledgement spins through; a write of megabytes would put it to sleep.
    static constexpr size_t BUFFER_SIZE = size_t{256} << 10;
    Termination& termination_;
    Termination::Registration cleanup_;
    std::string path_;  // UTF-8, as given
    std::string absolute_path_;
    // The temporary file's name in the system's own encoding; its storage is
    // what the termination cleanup reads, so it does not change while registered.
    std::filesystem::path temp_path_;
    // The open temporary file, a descriptor on Linux and a handle on Windows; -1 when none.
    intptr_t file_ = -1;
    size_t used_ = 0;
    std::string write_error_;
    std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(BUFFER_SIZE);
};
