// Termination by signals on Linux: each ends the run with 128 + its number,
// after the cleanups.
#include "platform/process/termination.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

namespace {

// Each cleanup writes its name to a pipe, so that the test sees which ran and in
// what order once the child process has ended.
struct Trace {
    Trace() {
        if (pipe(fds) != 0) std::abort();
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
    }
    ~Trace() {
        close(fds[0]);
        close(fds[1]);
    }
    std::string read_all() const {
        char buffer[64];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
    }
    int fds[2];
};

struct NamedTrace {
    int fd;
    char name;
};

void write_name(void* context) {
    const auto* n = static_cast<const NamedTrace*>(context);
    ssize_t ignored = write(n->fd, &n->name, 1);
    (void)ignored;
}

struct SignalCase {
    const char* name;
    int signal_number;
};

class TerminationSignals : public testing::TestWithParam<SignalCase> {};

TEST_P(TerminationSignals, CleanupsStillRegisteredRunLatestFirstThenTheProcessEnds) {
    Trace trace;
    auto child = [&] {
        Termination termination;
        NamedTrace a{trace.fds[1], 'a'}, b{trace.fds[1], 'b'}, c{trace.fds[1], 'c'};
        Termination::Registration ra = termination.add(write_name, &a);
        Termination::Registration rb = termination.add(write_name, &b);
        Termination::Registration rc = termination.add(write_name, &c);
        rb.clear();
        raise(GetParam().signal_number);
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(128 + GetParam().signal_number), "");
    EXPECT_EQ(trace.read_all(), "ca");
}

// Once the run is complete, a signal ends it as a complete run ends: the
// cleanups, the result on standard output, exit code 0.
TEST_P(TerminationSignals, AfterCompletionTheResultIsWrittenAndTheExitCodeIsZero) {
    Trace trace;
    auto child = [&] {
        if (dup2(trace.fds[1], STDOUT_FILENO) < 0) std::_Exit(2);
        Termination termination;
        NamedTrace a{trace.fds[1], 'a'};
        Termination::Registration ra = termination.add(write_name, &a);
        termination.complete_on_termination("result\n");
        raise(GetParam().signal_number);
        std::_Exit(4);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
    EXPECT_EQ(trace.read_all(), "aresult\n");
}

// Every signal whose default action would end the process with no cleanup.
INSTANTIATE_TEST_SUITE_P(
    Signals, TerminationSignals,
    testing::Values(SignalCase{"interrupt", SIGINT}, SignalCase{"terminate", SIGTERM},
                    SignalCase{"hang_up", SIGHUP}, SignalCase{"quit", SIGQUIT},
                    SignalCase{"user_1", SIGUSR1}, SignalCase{"user_2", SIGUSR2},
                    SignalCase{"alarm", SIGALRM}, SignalCase{"virtual_alarm", SIGVTALRM},
                    SignalCase{"profiling", SIGPROF}, SignalCase{"cpu_limit", SIGXCPU},
                    SignalCase{"io", SIGIO}, SignalCase{"power", SIGPWR},
                    SignalCase{"trap", SIGTRAP}, SignalCase{"bad_system_call", SIGSYS},
                    SignalCase{"stack_fault", SIGSTKFLT}, SignalCase{"abort", SIGABRT},
                    SignalCase{"bus_error", SIGBUS}, SignalCase{"real_time_first", SIGRTMIN},
                    SignalCase{"real_time_last", SIGRTMAX}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminationOnLinux, BrokenPipesAndFileSizeLimitsAreLeftToTheFailingWrite) {
    auto child = [] {
        Termination termination;
        raise(SIGPIPE);
        raise(SIGXFSZ);
        std::_Exit(7);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(7), "");
}

TEST(TerminationOnLinux, PutsBackTheHandlersItFound) {
    struct sigaction before {};
    sigaction(SIGINT, nullptr, &before);
    { Termination termination; }
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
