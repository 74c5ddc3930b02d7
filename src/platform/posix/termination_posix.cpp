#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iterator>

#include "platform/posix/signals.h"
#include "platform/termination.h"

namespace {

// The instance whose cleanups the handler runs; a handler reaches nothing else.
std::atomic<Termination*> installed{nullptr};
struct sigaction previous[std::size(TERMINATION_SIGNALS)];

void on_termination(int signal_number) {
    if (Termination* t = installed.load()) t->run_cleanups();
    _exit(128 + signal_number);
}

}  // namespace

void Termination::install_handlers() {
    installed.store(this);
    struct sigaction action {};
    action.sa_handler = on_termination;
    sigemptyset(&action.sa_mask);
    for (int s : TERMINATION_SIGNALS) sigaddset(&action.sa_mask, s);
    for (size_t i = 0; i < std::size(TERMINATION_SIGNALS); ++i)
        sigaction(TERMINATION_SIGNALS[i], &action, &previous[i]);
}

void Termination::restore_handlers() {
    for (size_t i = 0; i < std::size(TERMINATION_SIGNALS); ++i)
        sigaction(TERMINATION_SIGNALS[i], &previous[i], nullptr);
    installed.store(nullptr);
}
