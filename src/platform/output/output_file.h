#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/output/output_target.h"
#include "platform/process/termination.h"

struct stat;

// A file written under a temporary name beside its final path and put in place
// only when complete, so that a failed or interrupted run never leaves a
// truncated file and never destroys the previous one; a FIFO or a character
// device is written straight into instead (output_target.h says which target
// is written how, and names the tool's own files). While a run writes a file,
// it is locked against other runs by a lock file beside it: on Linux an flock
// on that file, on Windows a file that no one else may open. The system drops
// either when the process ends, however it ends; a lock file that a killed run
// left is taken over by the next run.
class OutputFile {
public:
    // `termination` removes the temporary file if the run is ended from outside.
    explicit OutputFile(Termination& termination) : termination_(termination) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the temporary file unless it was committed, and drops the lock.
    ~OutputFile();

    // Called, with the path as messages show it, when a FIFO that no program
    // reads yet is opened: the run then waits until one opens it for reading.
    void set_reader_wait(std::function<void(const std::string& shown_path)> notice) {
        reader_wait_ = std::move(notice);
    }

    // Checks that the folder that is to receive `path` still exists, before
    // anything is asked of the operator. On failure fills `err` and returns false.
    static bool check_folder(const std::string& path, std::string* err);

    // Takes the lock, removes what earlier runs of the same file left behind,
    // creates the temporary file and checks, before anything is written, what
    // would make the run fail: `path` names no file (it ends with a separator,
    // "." or ".."), another run writes the file, `path` is a folder or
    // something else the tool does not write into, a dangling link or a link
    // to a folder, a file that cannot be written or replaced, its folder
    // cannot be written, or the file system has no room for `expected_size`
    // more bytes. A symbolic link is followed: the file it ends at is the one
    // replaced. A FIFO or a character device is opened to be written straight
    // into, with no temporary file and no lock. On failure fills `err`
    // (control characters escaped) and returns false.
    bool create(const std::string& path, uint64_t expected_size, std::string* err);
    // Appends bytes (buffered). On failure, now or at an earlier write, fills
    // `err` and returns false.
    bool write(const char* data, size_t length, std::string* err);
    // Writes out the buffer, syncs the file, renames it over the final path,
    // syncs the directory and drops the lock; for a FIFO or a device, writes
    // out the buffer and closes it. On failure fills `err`, removes the
    // temporary file (or says where it stays) and returns false.
    bool commit(std::string* err);
    // The final path made absolute, for messages: where the file goes once
    // created, where it is once committed.
    const std::string& absolute_path() const { return absolute_path_; }
    // What the result tells besides the file, one line each without a line
    // feed, control characters escaped: the temporary files of earlier runs
    // removed, what of the previous file the new one could not keep, a run
    // that went unlocked, a target written straight into.
    const std::vector<std::string>& notes() const { return notes_; }
    // What a FIFO or a device written straight into is; MISSING for a file
    // written under a temporary name.
    TargetKind direct() const { return direct_; }
    // Whether what the G-code went straight into is standard output's own file,
    // pipe or terminal (the path named a descriptor of it, as /dev/stdout does).
    bool shares_standard_output() const { return standard_output_; }

private:
    // The path as given, with its control characters escaped: for messages.
    std::string shown() const;
    // Opens the folder of `final_path` into open_folder_ and fills
    // `folder_stat` (Linux). On failure fills `err` and returns false.
    bool open_folder(const std::string& final_path, struct stat* folder_stat, std::string* err);
    // Takes the lock and removes the leftovers under it, or notes that the
    // run goes unlocked; false, with `err` filled, when another run holds it.
    bool take_lock(std::string* err);
    // Opens the FIFO or device `final_path` to write straight into it.
    bool open_direct(const std::string& final_path, std::string* err);
    // Writes straight into a copy of the process's own open `descriptor`, which
    // a path into /proc named (Linux).
    bool open_descriptor(int descriptor, std::string* err);
    // Takes `fd`, open for writing, as the target written straight into;
    // false, closing it, when it is no longer of a kind written so (Linux).
    bool take_direct(int fd, bool any_open_file, std::string* err);
    // Opens the FIFO `final_path` for writing, telling reader_wait_ first when
    // no program reads it yet; -1 with errno set on failure (Linux).
    int open_fifo(const std::string& final_path);
    // The commit of a direct write: closes the target and notes how it was written.
    bool finish_direct(std::string* err);
    bool open_temporary(std::string* err);
    // The last steps of a commit, once the temporary file is complete and
    // `kept` (a copy of its descriptor) still open: the file put in place,
    // unless the target or its folder changed during the run, and the folder
    // written to disk (Linux).
    bool put_in_place(int kept, std::string* err);
    // Leaves the complete new file under a free name beside a target that
    // changed during the run, and says so in `err` (Linux).
    void keep_beside(std::string* err);
    // Writes the folder's new entry to disk, or notes why it could not (Linux).
    void flush_folder(int kept);
    bool check_room(uint64_t expected_size, bool replacing, std::string* err);
    // Fills `err` with why `expected_size` bytes do not fit in `available`,
    // removes the temporary file and returns false.
    bool refuse_for_room(uint64_t expected_size, uint64_t available, bool replacing,
                         std::string* err);
    bool flush_buffer(std::string* err);
    // Writes out what is buffered, first of a commit. On failure, now or at an
    // earlier write, fills `err`, removes the temporary file and returns false.
    bool write_out(std::string* err);
    // Removes the temporary files that earlier runs of the same file left in
    // its folder, and notes it; under the lock, none is a live run's.
    void remove_leftovers();
    // Adds the note that `count` temporary files of `bytes` in all were
    // removed, with their size as it is: "9 bytes", "131.2 MB".
    void note_removed(int count, uint64_t bytes);
    // Removes the temporary file; false when it is still there.
    bool remove_temporary();
    // Drops the lock, when held, removing its file; lets go of the folder (Linux).
    void release_lock();
    // The termination cleanup, with the OutputFile as context.
    static void remove_on_termination(void* self);

    // Written out in tens of microseconds, which the generator's wait for its
    // acknowledgement spins through; a write of megabytes would put it to sleep.
    static constexpr size_t BUFFER_SIZE = size_t{256} << 10;
    Termination& termination_;
    Termination::Registration cleanup_;
    std::string path_;  // UTF-8, as given
    std::string absolute_path_;
    // The file's folder, absolute, and its name there: the end of any link.
    std::filesystem::path folder_;
    std::filesystem::path name_;
    // The temporary file's path and name in the system's own encoding; their
    // storage is what the termination cleanup reads, so they do not change
    // while it is registered.
    std::filesystem::path temp_path_;
    std::filesystem::path temp_name_;
    // The lock file's name beside the file (Linux), which the termination
    // cleanup reads: it does not change while the cleanup is registered.
    std::filesystem::path lock_name_;
    // The open lock file, a descriptor on Linux and a handle on Windows; -1 when none.
    intptr_t lock_ = -1;
    // The file's folder, open (Linux): every name in it is reached through it,
    // so that a rename of the folder changes nothing; -1 when none.
    intptr_t open_folder_ = -1;
    // What was at the final path when the file was created (Linux): its
    // identity, size, change time and names, to tell at the end whether
    // anything else changed it during the run, and to say who keeps the old content.
    struct Identity {
        bool present = false;
        uint64_t device = 0, inode = 0, size = 0, links = 0;
        int64_t change_s = 0, change_ns = 0;
        bool operator==(const Identity&) const = default;
    };
    Identity start_;
    static Identity identity_of(const struct stat& st);
    std::function<void(const std::string&)> reader_wait_;
    bool standard_output_ = false;
    std::vector<std::string> notes_;
    // The open temporary file, a descriptor on Linux and a handle on Windows; -1 when none.
    intptr_t file_ = -1;
    TargetKind direct_ = TargetKind::MISSING;
    size_t used_ = 0;
    std::string write_error_;
    std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(BUFFER_SIZE);
};
