#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/output/output_target.h"

// What each system gives the output file's flow (output_file.cpp): the few
// operations that touch the file system, defined in the system's own folder
// (linux/, win32/). The flow holds the order of the steps, the refusals, the
// notes and the cleanup on failure; the operations hold the system's handles
// in its SystemFile, which no shared file sees. A refusal that an operation
// fills in `err` is a whole message; a `reason` is the system's text of an
// error, which the flow words. Paths are UTF-8 (on Linux, the system's bytes).

// The system's handles and names of one output file: the target found, its
// folder, the lock, the temporary file or the target written straight into.
struct SystemFile;
struct SystemFileDeleter {
    // Closes what is open, removing nothing.
    void operator()(SystemFile* file) const;
};
using SystemFilePointer = std::unique_ptr<SystemFile, SystemFileDeleter>;

// A SystemFile with nothing found and nothing open.
SystemFilePointer make_system_file();

// The separators of the system's paths: "/" on Linux, "/\\" on Windows.
std::string_view path_separators();

// Where an output path leads, as the flow needs to know it.
struct FoundTarget {
    TargetKind kind = TargetKind::MISSING;
    // The path named one of the process's own open descriptors (as /dev/stdout
    // does): what it has open is written straight into, a file as well.
    bool own_descriptor = false;
    std::string folder;         // the target's folder, absolute: the end of any link
    std::string name;           // the target's name in it
    std::string absolute_path;  // the target, absolute, as messages name it
};

// Finds where `path`, which names a file, leads, keeping it in `file`.
// Refuses, with `err` filled (the path named as `shown`), what cannot be
// followed or reached; the kinds that are written in no way are the flow's.
bool find_target(SystemFile& file, const std::string& path, const std::string& shown,
                 FoundTarget* target, std::string* err);

// Checks that the folder that is to receive the target found for `path` is
// there. Fills `err` and returns false when it is not.
bool check_target_folder(SystemFile& file, const std::string& path, const std::string& shown,
                         std::string* err);

// Opens the target found, a FIFO, a device or an own descriptor, to write
// straight into it, calling `reader_wait` before a wait for a FIFO's reader.
// Fills what it is in `kind` and whether it is standard output's own in
// `standard_output`; false with the system's `reason` when it cannot be opened.
bool open_direct(SystemFile& file, const std::function<void()>& reader_wait, TargetKind* kind,
                 bool* standard_output, std::string* reason);

// Opens the target's folder, through which every name in it is then reached,
// and refuses a folder in which no file can be replaced; `err` filled.
bool open_folder(SystemFile& file, const std::string& shown, std::string* err);

enum class LockResult {
    HELD,  // this run holds it
    BUSY,  // another run holds it, or a program that holds it as a run does
    NONE,  // it cannot be taken, for the reason given
};

// Takes the lock of the target found: the lock file `lock_name` beside it,
// which `lock_shown` receives as messages show it. For NONE, `why` says why
// (a sentence without its full stop).
LockResult take_lock(SystemFile& file, const std::string& lock_name, std::string* lock_shown,
                     std::string* why);

// Removes the temporary files beside the target that runs of the program
// `tool` left; adds how many there were and their bytes to `count` and `bytes`.
void remove_leftovers(SystemFile& file, std::string_view tool, int* count, uint64_t* bytes);

// Looks again, under the lock, at what is at the target's name: its kind now
// in `now` (MISSING when nothing), kept to tell at the end whether anything
// changed it. Refuses, with `err` filled, a file that the system will not let
// be replaced.
bool inspect_target(SystemFile& file, const std::string& shown, TargetKind* now, std::string* err);

// Names the temporary file beside the target that create_temporary makes and
// remove_temporary removes; "" forgets it. The termination cleanup reads the
// name: it is set before the cleanup is registered.
void name_temporary(SystemFile& file, const std::string& name);

enum class Created { CREATED, TAKEN, FAILED };

// Creates the temporary file named, new (TAKEN when the name is in use), to
// write into it. For TAKEN and FAILED, `reason` is the system's.
Created create_temporary(SystemFile& file, std::string* reason);

// The termination cleanup, `file` a SystemFile: removes the temporary file
// and what else of the run would stay. Safe in a signal handler.
void remove_on_termination(void* file);

// Once the temporary file exists, where it replaces a file: checks that the
// old file may be replaced, then gives the new one what the old one had.
// `note` receives what could not be kept; `err` the refusal.
bool take_over(SystemFile& file, const std::string& shown, std::string* note, std::string* err);

// The bytes free for the temporary file; false when the system cannot tell.
bool free_space(SystemFile& file, uint64_t* available);

// Writes all of `data` into the open file; false with the system's `reason`.
bool write_all(SystemFile& file, const char* data, size_t length, std::string* reason);

// Writes the complete temporary file to disk and closes it; false with the
// system's `reason`, the file then still to be removed.
bool sync_and_close(SystemFile& file, std::string* reason);

// Closes the open file, if any; false with the system's `reason` (null: not
// wanted) when the close fails.
bool close_file(SystemFile& file, std::string* reason);

// Removes the temporary file named, if any; false when it is still there.
bool remove_temporary(SystemFile& file);

// Where the temporary file is now, for a message that says it stays.
std::string temporary_path(const SystemFile& file);

enum class Placing {
    PLACED,   // the new file is at the target's name
    LEFT,     // the new file stays under another name, which `err` gives
    REFUSED,  // the new file is not in place: `err` says why, and it is to be removed
};

// What a file put in place tells.
struct Placed {
    std::string where;         // the target, absolute, where it is now; "" as found
    uint64_t other_names = 0;  // the other names (hard links) of the file replaced
};

// Puts the closed temporary file in place of the target, unless the target
// or its folder changed during the run.
Placing put_in_place(SystemFile& file, const std::string& shown, Placed* placed, std::string* err);

// Writes the folder's new entry to disk; false with the system's `reason`.
bool flush_folder(SystemFile& file, std::string* reason);

// Drops the lock, removing its file, and lets go of the folder.
void release(SystemFile& file);
