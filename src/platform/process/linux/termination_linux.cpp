/*
 * Linux side of Termination. install_handlers puts on_termination on every termination signal and
 * ignores IGNORED_SIGNALS, keeping each previous disposition so that restore_handlers can put it
 * back. The handler passes 128 plus the signal's number to end_after_cleanups. That call ends
 * through write_result_at_once and exit_at_once, defined here with raw write and _exit.
 */
#include <signal.h>
#include <unistd.h>

#include <iterator>

#include "platform/process/linux/signals.h"
#include "platform/process/process_end.h"
#include "platform/process/termination.h"

namespace {

// Indexed by signal number, so the real-time signals, up to NSIG, have a place too.
struct sigaction previous[NSIG];
// Parallel to IGNORED_SIGNALS by index.
struct sigaction previous_ignored[std::size(IGNORED_SIGNALS)];

void on_termination(int signal_number) {
    // For example, SIGINT (2) gives 130 and SIGTERM (15) gives 143.
    end_after_cleanups(128 + static_cast<unsigned long>(signal_number));
}

}  // namespace

void Termination::install_handlers() {
    struct sigaction action {};
    action.sa_handler = on_termination;
    sigemptyset(&action.sa_mask);
    // Every termination signal is blocked while the handler runs, so a second one stays pending
    // and cannot interrupt the cleanups.
    for_each_termination_signal([&action](int s) { sigaddset(&action.sa_mask, s); });
    for_each_termination_signal([&action](int s) { sigaction(s, &action, &previous[s]); });
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (size_t i = 0; i < std::size(IGNORED_SIGNALS); ++i)
        sigaction(IGNORED_SIGNALS[i], &ignore, &previous_ignored[i]);
}

void Termination::restore_handlers() {
    for_each_termination_signal([](int s) { sigaction(s, &previous[s], nullptr); });
    for (size_t i = 0; i < std::size(IGNORED_SIGNALS); ++i)
        sigaction(IGNORED_SIGNALS[i], &previous_ignored[i], nullptr);
}

void write_result_at_once(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so the loop goes on from where it stopped; an
        // error or a zero count ends it and drops the rest.
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

void exit_at_once(unsigned long exit_code) {
    // _exit runs no exit routine and flushes no stream, and both of those are unsafe inside a
    // signal handler.
    _exit(static_cast<int>(exit_code));
}
