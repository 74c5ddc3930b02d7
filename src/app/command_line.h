#pragma once

#include <cstdio>
#include <string>

// What the command line asks for.
enum class CommandAction { RUN, HELP, VERSION, USAGE_ERROR };

struct CommandLine {
    CommandAction action = CommandAction::RUN;
    std::string refused;  // for USAGE_ERROR, the first argument not understood
};

constexpr int EXIT_BAD_ARGUMENTS = 2;

// No argument runs the tool; "--help" or "--version", alone, asks for that
// text; anything else is a usage error.
CommandLine parse_command_line(int argc, const char* const* argv);

// The usage, in French and in English, ISO 8859-1.
std::string usage_text();

// "visor <version>" and a line feed, the version the build was made with.
std::string version_text();

// Answers a command line that does not run the tool, without any terminal:
// the usage or the version on `out` (exit code 0), or for a usage error the
// argument refused and the usage on `err` (exit code 2). Text goes out in the
// current locale's encoding. Returns the exit code.
int answer_command_line(const CommandLine& command, std::FILE* out, std::FILE* err);
