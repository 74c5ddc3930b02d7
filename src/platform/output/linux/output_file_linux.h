#pragma once

// The pieces of the output file on Linux, each in a file of its own: where a
// path leads (output_path_linux.cpp), what the new file keeps of the old one
// (output_keep_linux.cpp), the lock (output_lock_linux.cpp). The atomic
// replace that uses them is output_file_linux.cpp.

#include <sys/stat.h>

#include <string>

#include "platform/output/output_target.h"

// --- Paths (output_path_linux.cpp) ---

// The folder part of `path`: "." when it has none.
std::string directory_of(const std::string& path);
// The last component of `path`.
std::string name_of(const std::string& path);
// `path` made absolute without following links: for folders that may not exist.
std::string absolute(const std::string& path);
// The folder that holds `path`, absolute, with links resolved where it exists.
std::string absolute_directory_of(const std::string& path);
// Where the open folder `dir` is now, absolute: it may have been renamed.
std::string folder_now(int dir, const std::string& fallback);
// `pattern` (from tr(), "{1}" for the path and "{2}" for the reason) with
// `shown` and the system's reason for `error_number`.
std::string describe(const char* pattern, const std::string& shown, int error_number);
// What a file of this mode is.
TargetKind kind_of(mode_t mode);

// Where an output path leads.
struct FoundTarget {
    std::string final_path;  // the file at the end of any links; it may not exist yet
    TargetKind kind = TargetKind::MISSING;
    TargetWriting writing = TargetWriting::REPLACE;
    // The path ends at one of /proc's links to an open descriptor (/dev/stdout,
    // /dev/fd/N, /proc/self/fd/N): `final_path` is that link, which opens what
    // the descriptor has open, and `descriptor` its number when it is this
    // process's own, else -1.
    bool through_descriptor = false;
    int descriptor = -1;
};

// Where `path` leads and how it is written: the rules of output_target.h, and
// for a descriptor of the process's own, whatever it has open but a folder or
// a block device, written straight into as standard output is. Refuses,
// filling `err` with a message that names the path as `shown`, a link that
// ends at nothing or at a folder, a loop, a target written in no way, and a
// file with another mounted on it (a bind mount), which cannot be replaced.
bool find_target(const std::string& path, const std::string& shown, FoundTarget* found,
                 std::string* err);

// --- What the new file keeps (output_keep_linux.cpp) ---

// Checks that the existing file `name` in the open folder `dir` may be
// replaced: written, not append-only nor immutable, and in a sticky folder
// the run's user's. On failure fills `err`, naming the file as `shown`.
bool check_replaceable(int dir, const std::string& name, const std::string& shown,
                       const std::string& folder_text, const struct stat& old,
                       const struct stat& folder, std::string* err);
// Refuses a folder in which no file can be replaced or removed (append-only
// or immutable), before anything is made in it. Fills `err` and returns false.
bool check_folder_flags(int dir, const std::string& shown, const std::string& folder_text,
                        std::string* err);
// Gives the new file `fd` what the old file `name` in the open folder `dir`
// had: owner and group where the system allows it, permissions, access
// control list and extended attributes, never more access for the group or
// others than before. Returns what the result should say of what could not be kept.
std::string keep_attributes(int dir, const std::string& name, int fd, const std::string& shown,
                            const struct stat& old);

// --- The lock (output_lock_linux.cpp) ---

enum class LockResult { HELD, BUSY, NONE };

// Takes the lock on the lock file `lock_name` in the open folder `dir`,
// creating it: an exclusive flock, which the system drops when the process
// ends. HELD puts the lock file's descriptor in `lock`. BUSY: another run
// holds it. NONE: the run goes unlocked, `why` saying why (a sentence without
// its full stop) when the result should tell it; the name is left as it was.
LockResult lock_file(int dir, const char* lock_name, const std::string& lock_shown, int* lock,
                     std::string* why);
// Removes the lock file `name` from the open folder `dir` while `lock` still
// holds it, so that a run waiting for it sees it gone and makes a new one; a
// name that is no longer the locked file, or a file with content, is someone
// else's. Async-signal-safe.
void remove_lock_file(int dir, const char* name, int lock);
