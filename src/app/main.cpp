#include <clocale>
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/main_flow.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/terminal_text.h"
#include "platform/termination.h"

int main(int argc, char** argv) {
    // Arguments come first: --help and --version need no terminal.
    const CommandLine command = parse_command_line(argc, argv);
    if (command.action != CommandAction::RUN) {
        std::setlocale(LC_CTYPE, "");  // the terminal's encoding, for the accents
        return answer_command_line(command, stdout, stderr);
    }
    Termination termination;
    ConsoleRefusal refusal;
    std::unique_ptr<Console> console = open_terminal_console(termination, &refusal);
    if (!console) {
        const std::string message = no_console_message(refusal);
        std::fputs(message.c_str(), stdout);
        std::fflush(stdout);
        // Written into a file or a pipe, it would reach nobody.
        if (!refusal.output_is_console) std::fputs(message.c_str(), stderr);
        return -1;
    }
    FlowResult result = run_main_flow(*console, termination, FlowSettings{});
    console.reset();  // the terminal is itself again before anything is printed
    // What the run leaves on the terminal once its screen is gone.
    put_terminal_text(result_text(result), stdout);
    // The generator thread may still be releasing its paths: it is not waited for.
    end_process(result.exit_code);
}
