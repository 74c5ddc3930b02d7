#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_text.h"

// The rules of the output file that every system shares: which targets are
// written how, and which names beside a target are the tool's own.

// What the system finds at an output path once any links are followed.
enum class TargetKind {
    MISSING,           // nothing yet: a new file
    REGULAR,           // a file
    FOLDER,            // a folder (directory)
    FIFO,              // a named pipe
    CHARACTER_DEVICE,  // a terminal, /dev/null, NUL, a serial port...
    BLOCK_DEVICE,      // a disk or a partition
    SOCKET,            // a local socket
    OTHER,             // anything else the system has
};

// How the G-code goes into a target.
enum class TargetWriting {
    REPLACE,  // a new file under a temporary name, put in its place once complete
    DIRECT,   // straight into it, as into standard output: no temporary file, no lock
    REFUSE,   // not at all: the run is refused before anything is generated
};

// How a target of `kind` is written. For REFUSE, `reason` receives what a
// message says after "Cannot create <path>: ", in the terminal's encoding.
TargetWriting target_writing(TargetKind kind, std::string* reason);

// What a target of `kind` is, for messages: "a FIFO", "a character device"...,
// in the messages' language and the terminal's encoding.
std::string target_kind_text(TargetKind kind);

// Whether the last component of `path` can name a file: false when it is
// empty (the path ends with a separator, or is empty), "." or "..". A path
// refused here is refused before anything is locked, read, removed or made.
// `separators` are the system's ("/" on Linux, "/\\" on Windows).
bool names_a_file(std::string_view path, std::string_view separators);

// The refusal to create `shown` for `reason` (both in the terminal's encoding).
std::string cannot_create(const std::string& shown, const std::string& reason);

// What a message says after "Cannot create <path>: " for a path that
// names_a_file refuses, in the terminal's encoding.
std::string not_a_file_name();

// The longest file name the systems allow, in bytes of UTF-8 (Linux's NAME_MAX).
constexpr size_t MAX_NAME_BYTES = 255;

// The tool's own files beside a target named `name` (its last component):
//   the temporary file ".<name>.visor-tmp-<8 hexadecimal digits>", where the
//   digits are random and new for every run;
//   the lock file      ".<name>.visor-lock", the same for every run.
// A name too long for these within `max_name` bytes is shortened to its first
// bytes (whole UTF-8 characters), "~" and 8 hexadecimal digits of a hash of the
// whole name, so that each target keeps names of its own; the words are then
// ".visor~tmp-" and ".visor~lock", which no name left whole ends with, so that
// a shortened name is never one that a target of the name given has.
std::string temporary_name(std::string_view name, uint32_t random,
                           size_t max_name = MAX_NAME_BYTES);
std::string lock_name(std::string_view name, size_t max_name = MAX_NAME_BYTES);

// Whether `candidate` is the name of a temporary file that a run into the
// target named `name` makes: what a run ended by force may leave behind.
bool is_temporary_name(std::string_view candidate, std::string_view name,
                       size_t max_name = MAX_NAME_BYTES);

// The line a result adds when the G-code went straight into `shown_path`, a
// target of `kind` written directly. The notes, like the paths they name,
// are in the terminal's encoding.
std::string direct_write_note(const std::string& shown_path, TargetKind kind);

// The line a result adds when a run into `shown_path` went on without the
// lock that keeps other runs out, and `cause` (a sentence without its full
// stop) says why.
std::string not_locked_note(const std::string& shown_path, const std::string& cause);
