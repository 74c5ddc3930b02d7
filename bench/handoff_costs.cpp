// What each mechanism a waiting end of the line channel can use costs on this
// system: one call alone, then a lock-step round trip between two threads
// waiting each way, then the channel itself with how often each end went past
// its short spin and slept. Built for Linux and for Windows, so that the same
// table comes from Linux and from the Windows build under wine.
// Usage: handoff_costs [ROUND_TRIPS [calls|trips|channel]]   (default 20000, all three)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "channel/channel.h"
#include "channel/pipe_wait_counts.h"
#include "handoff_mechanisms.h"
#include "platform/process/processor.h"
#include "platform/process/wait_word.h"

namespace {

using Clock = std::chrono::steady_clock;
// Many short batches, and the fastest of them: on a shared machine most batches
// lose the processor to other programs for a while, and the fastest one is the
// nearest to what the calls cost.
constexpr int BATCHES = 50;
constexpr int CALLS = 2000;
constexpr int TRIP_BATCHES = 9;
const char LINE[] = "G1 F300 E22945.713 X-61.800 Y-73.584\n";

double least(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

// Nanoseconds per run of `step`, in the fastest of BATCHES batches of `count`.
double per_call(int count, const std::function<void()>& step) {
    std::vector<double> batches;
    for (int r = 0; r < BATCHES; ++r) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) step();
        batches.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                          count);
    }
    return least(batches);
}

// Keeps a result the compiler would otherwise drop with its call.
template <typename T>
void keep(T value) {
    asm volatile("" : : "r"(value));
}

void row(const char* what, const char* call, double ns) {
    std::printf("| %-44s | %-28s | %10.0f |\n", what, call, ns);
}

void single_calls() {
    using namespace mechanisms;
    std::printf("\nOne call, one thread (ns per call, fastest of %d batches of %d)\n\n", BATCHES,
                CALLS);
    std::printf("| %-44s | %-28s | %10s |\n", "mechanism", "call", "ns");
    std::printf("|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(30, '-').c_str(),
                std::string(12, '-').c_str());
    std::atomic<uint32_t> word{0};
    row("spin hint", NAMES.pause, per_call(CALLS * 10, spin_hint));
    row("give the processor away", NAMES.give_away, per_call(CALLS, give_away));
    row("sleep for no time", NAMES.sleep_zero, per_call(CALLS, sleep_zero));
    row("std::this_thread::yield", "(the C++ library)",
        per_call(CALLS, [] { std::this_thread::yield(); }));
    row("process-wide barrier", NAMES.barrier, per_call(CALLS, barrier));
    row("clock read", NAMES.clock, per_call(CALLS, [] { keep(clock_ticks()); }));
    row("std::chrono::steady_clock::now", "(the C++ library)",
        per_call(CALLS, [] { keep(Clock::now().time_since_epoch().count()); }));
    row("processor number", NAMES.processor, per_call(CALLS, [] { keep(current_processor()); }));
    row("wait on a word that already differs", NAMES.wait,
        per_call(CALLS, [&] { wait_word(word, 1, -1); }));
    row("wake one, nobody waiting", NAMES.wake_one, per_call(CALLS, [&] { wake_one(word); }));
    row("wake all, nobody waiting", NAMES.wake_all, per_call(CALLS, [&] { wake_all(word); }));
}

struct alignas(64) Word {
    std::atomic<uint32_t> value{0};
};

// Nanoseconds per round trip: one thread sets a word, the other waits for it
// and answers on a second word, `count` times.
double ping_pong(int count, const std::function<void(Word&, uint32_t)>& wait,
                 const std::function<void(Word&, uint32_t)>& set) {
    Word to_other;
    Word to_this;
    std::thread other([&] {
        for (uint32_t i = 1; i <= static_cast<uint32_t>(count); ++i) {
            wait(to_other, i);
            set(to_this, i);
        }
    });
    const auto start = Clock::now();
    for (uint32_t i = 1; i <= static_cast<uint32_t>(count); ++i) {
        set(to_other, i);
        wait(to_this, i);
    }
    const auto elapsed = Clock::now() - start;
    other.join();
    return std::chrono::duration<double, std::nano>(elapsed).count() / count;
}

void store(Word& w, uint32_t v) {
    w.value.store(v, std::memory_order_seq_cst);
}

void round_trips(int count) {
    using namespace mechanisms;
    std::printf(
        "\nLock-step round trip between two threads (ns per round trip, fastest of %d runs of "
        "%d)\n\n",
        TRIP_BATCHES, count);
    std::printf("| %-44s | %-28s | %10s |\n", "each side waits by", "call", "ns");
    std::printf("|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(30, '-').c_str(),
                std::string(12, '-').c_str());
    const auto measure = [&](const std::function<void(Word&, uint32_t)>& wait,
                             const std::function<void(Word&, uint32_t)>& set) {
        std::vector<double> runs;
        for (int r = 0; r < TRIP_BATCHES; ++r) runs.push_back(ping_pong(count, wait, set));
        return least(runs);
    };
    row("spinning with spin hints", NAMES.pause,
        measure(
            [](Word& w, uint32_t v) {
                while (w.value.load(std::memory_order_acquire) != v) spin_hint();
            },
            store));
    row("spinning, giving the processor away", NAMES.give_away,
        measure(
            [](Word& w, uint32_t v) {
                while (w.value.load(std::memory_order_acquire) != v) give_away();
            },
            store));
    row("spinning, reading the clock each look", NAMES.clock,
        measure(
            [](Word& w, uint32_t v) {
                while (w.value.load(std::memory_order_acquire) != v) clock_ticks();
            },
            store));
    row("spinning, asking its processor each look", NAMES.processor,
        measure(
            [](Word& w, uint32_t v) {
                while (w.value.load(std::memory_order_acquire) != v) current_processor();
            },
            store));
    row("sleeping at once; the other wakes one", NAMES.wait,
        measure(
            [](Word& w, uint32_t v) {
                for (uint32_t seen; (seen = w.value.load(std::memory_order_acquire)) != v;) {
                    wait_word(w.value, seen, -1);
                }
            },
            [](Word& w, uint32_t v) {
                store(w, v);
                wake_one(w.value);
            }));
}

// The channel as the tool uses it: a line, then one acknowledgement byte back.
void channel_round_trips(int count) {
    std::printf(
        "\nThe line channel (send_line and the main thread's read and acknowledgement)\n\n");
    std::printf("| %-10s | %-14s | %-26s | %-26s |\n", "ns/line", "run",
                "generator: long spins, sleeps per line", "main: long spins, sleeps per line");
    for (int run = 1; run <= 3; ++run) {
        const std::string name = "\\\\.\\pipe\\handoff_costs_" + std::to_string(run);
        PipeHandle server = create_thread_pipe(name.c_str(), PIPE_BUFFER_SIZE, PIPE_BUFFER_SIZE);
        PipeWaitCounts main_counts;
        std::thread main_side([&] {
            server.connect(-1);
            char buffer[LINE_READ_SIZE];
            while (server.read(buffer, LINE_READ_SIZE) > 0) server.write(&ACK_BYTE, 1);
            main_counts = pipe_wait_counts(server);
        });
        PipeHandle client = open_thread_pipe(name.c_str());
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) send_line(client, LINE, sizeof LINE - 1);
        const auto elapsed = Clock::now() - start;
        const PipeWaitCounts generator_counts = pipe_wait_counts(client);
        client.close();
        main_side.join();
        const double lines = count;
        std::printf("| %10.0f | %-14d | %12.4f %12.4f | %12.4f %12.4f |\n",
                    std::chrono::duration<double, std::nano>(elapsed).count() / count, run,
                    generator_counts.long_spins / lines, generator_counts.sleeps / lines,
                    main_counts.long_spins / lines, main_counts.sleeps / lines);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const std::string only = argc > 2 ? argv[2] : "";
    if (only.empty() || only == "calls") single_calls();
    if (only.empty() || only == "trips") round_trips(count);
    if (only.empty() || only == "channel") channel_round_trips(count);
    return 0;
}
