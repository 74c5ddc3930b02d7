#include <cstdio>

#include "console.h"
#include "main_flow.h"
#include "process.h"

int main() {
    std::unique_ptr<Console> console = open_terminal_console();
    if (!console) {
        std::fputs("GetStdHandle error\n", stdout);
        std::fflush(stdout);
        return -1;
    }
    FlowResult result = run_main_flow(*console, FlowSettings{});
    console.reset();  // the terminal is itself again before anything is printed
    std::fputs(result.message.c_str(), stdout);
    // The generator thread may still be releasing its paths: it is not waited for.
    end_process(result.exit_code);
}
