#include <cstdio>

#include "app/main_flow.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/termination.h"

int main() {
    Termination termination;
    std::unique_ptr<Console> console = open_terminal_console(termination);
    if (!console) {
        std::fputs("GetStdHandle error\n", stdout);
        std::fflush(stdout);
        return -1;
    }
    FlowResult result = run_main_flow(*console, termination, FlowSettings{});
    console.reset();  // the terminal is itself again before anything is printed
    std::fputs(result.message.c_str(), stdout);
    // The generator thread may still be releasing its paths: it is not waited for.
    end_process(result.exit_code);
}
