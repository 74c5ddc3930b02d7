#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A file written under a temporary name beside its final path and put in place
// only when complete, so that a failed or interrupted run never leaves a
// truncated file and never destroys the previous one.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the temporary file unless it was committed.
    ~OutputFile();

    // Creates the temporary file beside `path` and checks that the file system
    // has room for `expected_size` bytes. On failure fills `error` and returns false.
    bool create(const std::string& path, uint64_t expected_size, std::string& error);
    // Appends bytes (buffered); false once any write has failed.
    bool write(const char* data, size_t length);
    // Writes out the buffer, syncs the file, renames it over the final path and
    // syncs the directory. On failure fills `error`, removes the temporary file
    // and returns false.
    bool commit(std::string& error);
    // Removes the temporary file.
    void discard();

    const std::string& temp_path() const { return temp_path_; }
    // Why the last write failed, or empty.
    const std::string& write_error() const { return write_error_; }

private:
    bool flush_buffer();

    static constexpr size_t BUFFER_SIZE = size_t{4} << 20;  // few writes: each one stalls the run
    std::string path_;
    std::string temp_path_;
    int fd_ = -1;
    size_t used_ = 0;
    std::string write_error_;
    std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(BUFFER_SIZE);
};
