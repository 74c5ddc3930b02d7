#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_text.h"

// The rules of the output file that every system shares: which targets are
// written how, and which names beside a target are the writing program's own.

// What the program that writes an output file tells of itself: the word that
// the names of its own files beside a target carry, and the words of the two
// messages that say what it writes. The patterns come from tr(), called when a
// message is made, so that they are in the language chosen by then.
struct OutputOwner {
    // The program's word in its files' names: ".<name>.<tool>-tmp-<digits>"
    // and ".<name>.<tool>-lock". Short: a few letters.
    std::string_view tool;
    // Why a target of a kind written in no way is refused, "{1}" the kind, as
    // a message says it after "Cannot create <path>: ".
    const char* (*refused_kind)();
    // The note for a target written straight into, "{1}" its path and "{2}" its kind.
    const char* (*written_straight)();
};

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

// How what is written goes into a target.
enum class TargetWriting {
    REPLACE,  // a new file under a temporary name, put in its place once complete
    DIRECT,   // straight into it, as into standard output: no temporary file, no lock
    REFUSE,   // not at all: the run is refused before anything is generated
};

// How a target of `kind` is written.
TargetWriting target_writing(TargetKind kind);

// Why a target of `kind`, which target_writing refuses, is refused: what a
// message says after "Cannot create <path>: ", in the terminal's encoding.
std::string refused_reason(TargetKind kind, const OutputOwner& owner);

// What a target of `kind` is, for messages: "a FIFO", "a character device"...,
// in the messages' language and the terminal's encoding.
std::string target_kind_text(TargetKind kind);

// Whether the last component of `path` can name a file: false when it is
// empty (the path ends with a separator, or is empty), "." or "..". A path
// refused here is refused before anything is locked, read, removed or made.
// `separators` are the system's ("/" on Linux, "/\\" on Windows).
bool names_a_file(std::string_view path, std::string_view separators);

// The longest file name the systems allow, in bytes of UTF-8 (Linux's NAME_MAX).
constexpr size_t MAX_NAME_BYTES = 255;

// The writing program's own files beside a target named `name` (its last
// component), for the program's word `tool`:
//   the temporary file ".<name>.<tool>-tmp-<8 hexadecimal digits>", where the
//   digits are random and new for every run;
//   the lock file      ".<name>.<tool>-lock", the same for every run.
// A name too long for these within `max_name` bytes is shortened to its first
// bytes (whole UTF-8 characters), "~" and 8 hexadecimal digits of a hash of the
// whole name, so that each target keeps names of its own; the words are then
// ".<tool>~tmp-" and ".<tool>~lock", which no name left whole ends with, so
// that a shortened name is never one that a target of the name given has.
std::string temporary_name(std::string_view name, std::string_view tool, uint32_t random,
                           size_t max_name = MAX_NAME_BYTES);
std::string lock_name(std::string_view name, std::string_view tool,
                      size_t max_name = MAX_NAME_BYTES);

// What every temporary name of the target `name` starts with: the temporary
// name without its random digits.
std::string temporary_name_start(std::string_view name, std::string_view tool,
                                 size_t max_name = MAX_NAME_BYTES);

// The random digits that end a temporary name: how many there are.
constexpr size_t TEMPORARY_DIGITS = 8;

// Whether `candidate` is the name of a temporary file that a run into the
// target named `name` makes: what a run ended by force may leave behind.
bool is_temporary_name(std::string_view candidate, std::string_view name, std::string_view tool,
                       size_t max_name = MAX_NAME_BYTES);
