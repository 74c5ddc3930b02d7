#include <cerrno>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/main_flow.h"
#include "app/progress_line.h"
#include "console/layout.h"
#include "platform/process/process.h"
#include "platform/process/termination.h"
#include "platform/terminal/console.h"
#include "platform/terminal/terminal_text.h"
#include "platform/text/messages.h"

namespace {

// The exit code once standard output has taken all that was written to it:
// `exit_code` then; otherwise, as any program that writes there, the failure
// said on standard error and 1 for a run that had succeeded. What the run
// made (the G-code file) stays as it is.
int exit_code_after_output(int exit_code) {
    const int write_error = errno;  // from a write that failed, if one did
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return exit_code;
    const int error_number = errno != 0 ? errno : write_error;
    put_terminal_text(standard_output_failure(error_number) + "\n", stderr);
    std::fflush(stderr);
    return exit_code == 0 ? 1 : exit_code;
}

// A run with the values of the command line, without a screen: a progress line
// on standard error when it is a terminal, the result on standard output (on
// standard error when the G-code goes there), a failure on standard error.
[[noreturn]] void run_scripted(const CommandLine& command) {
    Termination termination;
    FlowSettings settings;
    settings.output_path = command.output_path;
    settings.bed_centre = command.bed_centre;
    if (command.output_path == STANDARD_OUTPUT_PATH) set_binary_mode(stdout);
    ProgressLine progress_line(stderr, termination);
    NoProgress no_progress;
    ProgressView& view = !command.quiet && is_terminal(stderr)
                             ? static_cast<ProgressView&>(progress_line)
                             : static_cast<ProgressView&>(no_progress);
    const FlowResult result = run_scripted_flow(command.texts, termination, settings, view);
    progress_line.clear();  // a failed run ends before the end marker clears it
    if (result.exit_code != 0) {
        put_terminal_text(result.message, stderr);
        std::fflush(stderr);
        end_process(result.exit_code);
    }
    const bool gcode_on_stdout =
        command.output_path == STANDARD_OUTPUT_PATH || result.gcode_on_standard_output;
    errno = 0;
    put_terminal_text(result_text(result), gcode_on_stdout ? stderr : stdout);
    const int exit_code = exit_code_after_output(0);
    std::fflush(stderr);
    end_process(exit_code);
}

}  // namespace

int main(int argc, char** argv) {
    hold_standard_descriptors();
    choose_message_language();
    // The terminal's encoding, for the accents of every message from here on.
    std::setlocale(LC_CTYPE, "");
    // Arguments come first: --help and --version need no terminal.
    const std::vector<std::string> arguments = program_arguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    const CommandLine command =
        parse_command_line(static_cast<int>(arguments.size()), pointers.data());
    if (command.action == CommandAction::SCRIPTED) run_scripted(command);
    if (command.action != CommandAction::RUN) {
        errno = 0;
        return exit_code_after_output(answer_command_line(command, stdout, stderr));
    }
    Termination termination;
    ConsoleRefusal refusal;
    std::unique_ptr<Console> console =
        open_terminal_console(termination, {LAYOUT_COLUMNS, LAYOUT_ROWS}, &refusal);
    if (!console) {
        const std::string message = no_console_message(refusal);
        put_terminal_text(message, stdout);
        std::fflush(stdout);
        // Written into a file or a pipe, it would reach nobody.
        if (!refusal.output_is_console) put_terminal_text(message, stderr);
        return -1;
    }
    FlowSettings settings;
    settings.bed_centre = command.bed_centre;
    FlowResult result = run_main_flow(*console, termination, settings);
    console.reset();  // the terminal is itself again before anything is printed
    // What the run leaves on the terminal once its screen is gone.
    errno = 0;
    put_terminal_text(result_text(result), stdout);
    // The generator thread may still be releasing its paths: it is not waited for.
    end_process(exit_code_after_output(result.exit_code));
}
