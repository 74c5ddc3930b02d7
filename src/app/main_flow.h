#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/generator.h"
#include "app/tool_files.h"
#include "channel/channel.h"

class Console;
struct ConsoleRefusal;
class Termination;

// What a run is given: where the G-code goes and where the bed's centre is.
struct FlowSettings {
    // STANDARD_OUTPUT_PATH: the G-code goes to standard output.
    std::string output_path = DEFAULT_OUTPUT_PATH;
    BedCentre bed_centre;  // where every X and Y of the object is moved
};

// What tests put in place of the tool's own parts; a run of the tool takes the
// defaults.
struct FlowHooks {
    std::string pipe_name = PIPE_NAME;  // the line channel's name
    std::FILE* stream = stdout;         // what STANDARD_OUTPUT_PATH writes to
    // The generator thread's procedure.
    std::function<int(GeneratorJob&)> generator = generator_main;
};

// How a run ended. Every text is in the terminal's encoding, as the paths in
// it are: the exit code; a message for standard output once the terminal is
// restored (empty when there is nothing to say); after a complete run, the
// file written, as an absolute path, the print summary's lines and what else
// the output file has to say (notes, one line each).
struct FlowResult {
    int exit_code = 0;
    std::string message;
    std::string written_path;
    std::vector<std::string> summary;
    std::vector<std::string> notes;
    // The G-code went into standard output's own file or pipe, which a path
    // such as /dev/stdout named: what the result says goes elsewhere.
    bool gcode_on_standard_output = false;
};

// The label of the result line that names the file written, in ISO 8859-1.
constexpr char WRITTEN_LABEL[] = "Fichier cr\xE9\xE9:     ";

// The message that standard output took no more, without its line end: with
// the system's reason for `error_number` (errno just after the failure), or
// none when that is 0. In the messages' language and the terminal's encoding.
std::string standard_output_failure(int error_number);

// The line said when no console can be opened: the words the tool has always
// said there, then the cause.
std::string no_console_message(const ConsoleRefusal& refusal);

// What a run leaves on the terminal once its screen is gone: the message, the
// file written, the notes and the summary, each line ended, in the terminal's encoding.
std::string result_text(const FlowResult& result);

// What a run shows while the lines come: the screen's bar and echo row, or
// a progress line. The lines themselves come as to any LineView.
class ProgressView : public LineView {
public:
    // Called once the channel is open, just before the first line is read.
    virtual void started() {}
    // Called before the run waits for a program to read the FIFO `shown_path`
    // (as messages show it); says so on standard error.
    virtual void waiting_for_reader(const std::string& shown_path);
};

// What a run says while it waits for a program to read the FIFO it writes:
// from tr(), "{1}" for the path.
const char* waiting_for_reader_pattern();

// Shows nothing.
class NoProgress : public ProgressView {
public:
    void line_received(uint64_t, const char*) override {}
    void end_received() override {}
};

// The run once the values are known, the part the screen and a script share:
// the generator thread sends the object for `texts` through the line channel
// into the output file, created and put in place atomically (or, for
// STANDARD_OUTPUT_PATH, straight into `hooks.stream`), while `view` shows the
// lines come. The result has no message on success, the absolute path written
// (empty for a stream) and the summary.
FlowResult generate_object(const EntryTexts& texts, Termination& termination,
                           const FlowSettings& settings, ProgressView& view,
                           const FlowHooks& hooks = {});

// A run without a screen, for values given on the command line: the output
// folder checked, then the object generated. `termination` cleans up the output
// file if the run is ended from outside.
FlowResult run_scripted_flow(const EntryTexts& texts, Termination& termination,
                             const FlowSettings& settings, ProgressView& view,
                             const FlowHooks& hooks = {});

// The whole interactive run: the entry screen until three values are accepted,
// then the generation into the output file, the completion line and the final key.
// `termination` cleans up the output file if the run is ended from outside;
// once the file is in place, a termination ends the final wait as a key does,
// with the result and exit code 0.
FlowResult run_main_flow(Console& console, Termination& termination, const FlowSettings& settings,
                         const FlowHooks& hooks = {});
