#pragma once

// The output file on Linux: its handles (SystemFile), and the pieces that
// the operations of output_system.h use, each in a file of its own: where a
// path leads (output_path_linux.cpp), what the new file keeps of the old one
// (output_keep_linux.cpp), the lock (output_lock_linux.cpp), the end of a
// commit (output_replace_linux.cpp), the temporary files of earlier runs
// (output_leftovers_linux.cpp). The other operations are output_system_linux.cpp.

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/output/output_system.h"
#include "platform/output/output_target.h"

// What was at a file's name: its identity, size, change time and names, to
// tell at the end whether anything else changed it during the run.
struct Identity {
    bool present = false;
    uint64_t device = 0, inode = 0, size = 0, links = 0;
    int64_t change_s = 0, change_ns = 0;
    bool operator==(const Identity&) const = default;
};

// The identity of the file that `st` describes.
Identity identity_of(const struct stat& st);

struct SystemFile {
    // Where the path leads: the file at the end of any links, which may not
    // exist yet, and when the path named one of the process's own open
    // descriptors, its number (else -1).
    std::string final_path;
    int descriptor = -1;
    std::string folder;  // absolute
    std::string name;    // in the folder
    // The folder, open: every name in it is reached through it, so that a
    // rename of the folder changes nothing; -1 when none. What it was when opened.
    int folder_fd = -1;
    struct stat folder_stat {};
    // The lock file's name and descriptor (-1 when not held), which the
    // termination cleanup reads.
    std::string lock_name;
    int lock = -1;
    // What was at the name under the lock, and who it was.
    struct stat old {};
    Identity start;
    // The temporary file's name, which the termination cleanup reads.
    std::string temp_name;
    // The open file (temporary or written straight into), and once the
    // temporary file is closed a copy of its descriptor, through which its
    // file system is written to disk; -1 when none.
    int file = -1;
    int kept = -1;
};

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
// What a file of this mode is.
TargetKind kind_of(mode_t mode);

// Where an output path leads.
struct PathEnd {
    std::string final_path;  // the file at the end of any links; it may not exist yet
    TargetKind kind = TargetKind::MISSING;
    // The path ends at one of /proc's links to an open descriptor (/dev/stdout,
    // /dev/fd/N, /proc/self/fd/N): `final_path` is that link, which opens what
    // the descriptor has open, and `descriptor` its number when it is this
    // process's own, else -1.
    bool through_descriptor = false;
    int descriptor = -1;
};

// Where `path` leads. Refuses, filling `err` with a message that names the
// path as `shown`, a link that ends at nothing or at a folder, a loop, and a
// file to be replaced that has another mounted on it (a bind mount), which
// cannot be replaced.
bool follow_path(const std::string& path, const std::string& shown, PathEnd* end, std::string* err);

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
