#pragma once

#include <functional>
#include <string>
#include <vector>

#include "channel/channel.h"

class Console;
class Termination;

// What a run uses from outside; the defaults are those of the tool.
struct FlowSettings {
    std::string output_path = "zadudo0.g";
    std::string pipe_name = PIPE_NAME;
    // The generator thread's procedure.
    std::function<int(GeneratorJob&)> generator = generator_main;
};

// How a run ended: the exit code, and a message for standard output once the
// terminal is restored (empty when there is nothing to say). After a complete
// run, the file written, as an absolute path, and the print summary's lines, in
// ISO 8859-1 as on the screen.
struct FlowResult {
    int exit_code = 0;
    std::string message;
    std::string written_path;
    std::vector<std::string> summary;
};

// The label of the result line that names the file written, in ISO 8859-1.
constexpr char WRITTEN_LABEL[] = "Fichier cr\xE9\xE9:     ";

// The whole interactive run: the entry screen until three values are accepted,
// then the generation into the output file, the completion line and the final key.
// `termination` cleans up the output file if the run is ended from outside.
FlowResult run_main_flow(Console& console, Termination& termination, const FlowSettings& settings);
