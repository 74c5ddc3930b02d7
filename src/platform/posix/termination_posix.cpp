#include <signal.h>
#include <unistd.h>

#include <iterator>

#include "platform/posix/signals.h"
#include "platform/termination.h"

namespace {

struct sigaction previous[std::size(TERMINATION_SIGNALS)];
struct sigaction previous_ignored[std::size(IGNORED_SIGNALS)];

void on_termination(int signal_number) {
    if (Termination* t = Termination::active()) t->run_cleanups();
    _exit(128 + signal_number);
}

}  // namespace

void Termination::install_handlers() {
    struct sigaction action {};
    action.sa_handler = on_termination;
    sigemptyset(&action.sa_mask);
    for (int s : TERMINATION_SIGNALS) sigaddset(&action.sa_mask, s);
    for (size_t i = 0; i < std::size(TERMINATION_SIGNALS); ++i)
        sigaction(TERMINATION_SIGNALS[i], &action, &previous[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (size_t i = 0; i < std::size(IGNORED_SIGNALS); ++i)
        sigaction(IGNORED_SIGNALS[i], &ignore, &previous_ignored[i]);
}

void Termination::restore_handlers() {
    for (size_t i = 0; i < std::size(TERMINATION_SIGNALS); ++i)
        sigaction(TERMINATION_SIGNALS[i], &previous[i], nullptr);
    for (size_t i = 0; i < std::size(IGNORED_SIGNALS); ++i)
        sigaction(IGNORED_SIGNALS[i], &previous_ignored[i], nullptr);
}
