#pragma once

#include <cstdint>
#include <string>

#include "platform/output/output_target.h"

// The words of the output file's messages that more than one system says, or
// that the shared flow says: each written once, here. Paths are passed as
// they are (UTF-8, or the system's bytes) and escaped here where a message
// names them; `shown` is the path as given, already escaped. Every message is
// in the terminal's encoding.

// The refusal to create `shown` for `reason`.
std::string cannot_create(const std::string& shown, const std::string& reason);

// What a message says after "Cannot create <path>: " for a path that
// names_a_file refuses.
std::string not_a_file_name();

// What a message says after "Cannot create <path>: " for a target that is no
// longer what it was when it was looked at.
std::string changed_while_starting();

// The refusal of a run into `shown` while another run, or a program that
// holds the lock file `lock_shown` as a run does, writes it.
std::string another_run_writes(const std::string& shown, const std::string& lock_shown);

// Why no temporary file can be made in `folder` for `shown`: the system's `reason`.
std::string cannot_create_temporary(const std::string& folder, const std::string& shown,
                                    const std::string& reason);

// The refusal to create `shown` in the folder `folder`, which has been
// removed; `current` when it is the current folder, named so.
std::string removed_folder(const std::string& shown, const std::string& folder, bool current);

// The failure to write `shown`, for the system's `reason`.
std::string cannot_write(const std::string& shown, const std::string& reason);

// The failure to put the new file in place of `shown`, for the system's `reason`.
std::string cannot_replace(const std::string& shown, const std::string& reason);

// What a failure adds when the new file that it leaves could not be removed
// and stays at `left`.
std::string left_behind(const std::string& left);

// Why a link cannot be followed: it leads to `where` (as the message shows
// it), which does not exist, or to the folder `where`.
std::string link_to_nothing(const std::string& where);
std::string link_to_folder(const std::string& where);

// Why a lock file `lock_shown` is not held: it cannot be created or opened,
// for the system's `reason`; its name is taken by `what` ("a folder", "a link").
std::string lock_cannot_be_created(const std::string& lock_shown, const std::string& reason);
std::string lock_cannot_be_opened(const std::string& lock_shown, const std::string& reason);
std::string lock_name_taken(const std::string& lock_shown, const std::string& what);
// What a lock file's name is taken by: a link.
std::string a_link();

// The note that a run into `shown` went on without the lock that keeps other
// runs out, `cause` (a sentence without its full stop) saying why.
std::string not_locked_note(const std::string& shown, const std::string& cause);

// The note that `count` temporary files of `bytes` in all, which earlier runs
// left in `folder`, were removed; "" when `count` is 0.
std::string removed_note(int count, uint64_t bytes, const std::string& folder);

// The refusal of `shown` for want of room: `expected_size` bytes are needed
// and `available` are free; `replacing` when the new file is written beside
// the old one.
std::string no_room(const std::string& shown, uint64_t expected_size, uint64_t available,
                    bool replacing);

// The note that the new `path` replaced a file that had `other_names` other
// names (hard links), which keep the previous content.
std::string other_names_note(const std::string& path, uint64_t other_names);

// The note that the folder of `path` could not be written to disk.
std::string folder_not_on_disk(const std::string& path, const std::string& reason);

// The note that what is written went straight into `path`, a target of `kind`,
// in the words of `owner`.
std::string direct_write_note(const std::string& path, TargetKind kind, const OutputOwner& owner);

// The new file `shown` belongs to `owner_now`, not to `owner_before`, for the
// system's `reason`: a sentence of a note.
std::string owner_not_kept(const std::string& shown, const std::string& owner_now,
                           const std::string& owner_before, const std::string& reason);
