#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/output/output_system.h"
#include "platform/output/output_target.h"
#include "platform/process/termination.h"

// A file written under a temporary name beside its final path and put in place
// only when complete, so that a failed or interrupted run never leaves a
// truncated file and never destroys the previous one; a FIFO or a character
// device is written straight into instead (output_target.h says which target
// is written how). While a run writes a file, it is locked against other runs
// by a lock file beside it: on Linux an flock on that file, on Windows a file
// that no one else may open. The system drops either when the process ends,
// however it ends; a lock file that a killed run left is taken over by the
// next run. The steps are the same on every system (output_file.cpp); each
// system does them through the operations of output_system.h.
class OutputFile {
public:
    // `termination` removes the temporary file if the run is ended from
    // outside; `owner` names the program's own files and what it writes.
    OutputFile(Termination& termination, const OutputOwner& owner);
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
    // anything is asked of the operator, and that the target is one that a run
    // could write. On failure fills `err` and returns false.
    static bool check_folder(const std::string& path, const OutputOwner& owner, std::string* err);

    // Takes the lock, removes what earlier runs of the same file left behind,
    // creates the temporary file and checks, before anything is written, what
    // would make the run fail: `path` names no file (it ends with a separator,
    // "." or ".."), another run writes the file, `path` is a folder or
    // something else that is not written into, a dangling link or a link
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
    // Whether what was written straight into is standard output's own file,
    // pipe or terminal (the path named a descriptor of it, as /dev/stdout does).
    bool shares_standard_output() const { return standard_output_; }

private:
    // The path as given, with its control characters escaped: for messages.
    std::string shown() const;
    // Refuses a path that names no file or a target written in no way, and
    // finds the target; false with `err` filled.
    static bool look_at_target(SystemFile& system, const std::string& path,
                               const OutputOwner& owner, FoundTarget* target, std::string* err);
    // Opens the FIFO or device found to write straight into it.
    bool open_direct(const FoundTarget& target, std::string* err);
    // Takes the lock and removes the leftovers under it, or notes that the
    // run goes unlocked; false, with `err` filled, when another run holds it.
    bool take_lock(std::string* err);
    // Removes the temporary files that earlier runs of the same file left in
    // its folder, and notes it; under the lock, none is a live run's.
    void remove_leftovers();
    // Looks again under the lock at what is to be replaced: `replacing` when
    // a file is. False, with `err` filled, when it can no longer be.
    bool inspect_target(bool* replacing, std::string* err);
    bool open_temporary(std::string* err);
    // Checks, once the temporary file exists, that a file to be replaced can
    // be, and keeps what it had; refuses when the room for `expected_size`
    // bytes is missing. On failure removes the temporary file.
    bool prepare_temporary(uint64_t expected_size, bool replacing, std::string* err);
    bool check_room(uint64_t expected_size, bool replacing, std::string* err);
    bool flush_buffer(std::string* err);
    // Writes out what is buffered, first of a commit. On failure, now or at an
    // earlier write, fills `err`, removes the temporary file and returns false.
    bool write_out(std::string* err);
    // The commit of a direct write: closes the target and notes how it was written.
    bool finish_direct(std::string* err);
    // The commit of a temporary file: put in place of the target, the folder
    // written to disk and the lock dropped.
    bool place(std::string* err);
    // Removes the temporary file; false when it is still there.
    bool remove_temporary();
    // Forgets the temporary file, which is no longer at its name.
    void forget_temporary();
    // Drops the lock, when held, removing its file; lets go of the folder.
    void release_lock();

    // Written out in tens of microseconds, which the generator's wait for its
    // acknowledgement spins through; a write of megabytes would put it to sleep.
    static constexpr size_t BUFFER_SIZE = size_t{256} << 10;
    Termination& termination_;
    OutputOwner owner_;
    // The system's handles: the folder, the lock, the open file. The
    // termination cleanup reads it: it goes after the registration.
    SystemFilePointer system_ = make_system_file();
    Termination::Registration cleanup_;
    std::string path_;  // UTF-8, as given
    std::string absolute_path_;
    // The target's folder, absolute, and its name there: the end of any link.
    std::string folder_;
    std::string name_;
    std::function<void(const std::string&)> reader_wait_;
    bool standard_output_ = false;
    std::vector<std::string> notes_;
    bool open_ = false;  // a file is open to be written
    TargetKind direct_ = TargetKind::MISSING;
    size_t used_ = 0;
    std::string write_error_;
    std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(BUFFER_SIZE);
};
