#pragma once

#include <cstdio>
#include <string>

#include "app/tool_files.h"
#include "gcode/bed_centre.h"
#include "gcode/entry_texts.h"

// What the command line asks for: the screen (RUN), a run with the values given
// (SCRIPTED), a text, or nothing (USAGE_ERROR).
enum class CommandAction { RUN, HELP, VERSION, USAGE_ERROR, SCRIPTED };

struct CommandLine {
    CommandAction action = CommandAction::RUN;
    std::string refused;  // for USAGE_ERROR, the first argument not understood
    std::string problem;  // for USAGE_ERROR, what else is wrong, one line (ISO 8859-1)
    std::string option;   // for a value refused, its option; `refused` is then the value
    EntryTexts texts;     // for SCRIPTED, the values as the fields would hold them
    std::string output_path = DEFAULT_OUTPUT_PATH;
    bool quiet = false;
    BedCentre bed_centre;  // for RUN and SCRIPTED
};

constexpr int EXIT_BAD_ARGUMENTS = 2;

// No argument runs the tool; "--help" (once or more) or "--version", alone,
// asks for that text; --z-start, --temperature and --speed together, each a
// text the field on the screen would take, with --output and --quiet if wanted,
// ask for a scripted run; --bed-centre X,Y goes with the screen or a scripted
// run; anything else is a usage error.
CommandLine parse_command_line(int argc, const char* const* argv);

// The usage, in French and in English, ISO 8859-1.
std::string usage_text();

// "visor <version>" and a line feed, the version the build was made with.
std::string version_text();

// Answers a command line that does not run the tool, without any terminal:
// the usage or the version on `out` (exit code 0), or for a usage error the
// argument refused (or the problem) and the usage on `err` (exit code 2). Text goes out in the
// current locale's encoding. Returns the exit code.
int answer_command_line(const CommandLine& command, std::FILE* out, std::FILE* err);
