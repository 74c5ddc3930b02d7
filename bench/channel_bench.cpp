// One line's round trip: the line written, read by the other thread, and one
// acknowledgement byte back. Two baselines run beside it: the least a lock-step
// handoff between two threads can cost here, and the kernel pipe.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "channel/channel.h"
#include "minimal_handoff.h"

namespace {

const char LINE[] = "G1 F300 E22945.713 X-61.800 Y-73.584\n";
// sizeof counts the terminating NUL, so this leaves it out: the line sent ends at its newline.
constexpr size_t LINE_LENGTH = sizeof LINE - 1;
using namespace minimal_handoff;

void BM_ChannelRoundTrip(benchmark::State& state) {
    PipeHandle server =
        create_thread_pipe("\\\\.\\pipe\\bench", PIPE_BUFFER_SIZE, PIPE_BUFFER_SIZE);
    std::thread main_side([&] {
        server.connect(-1);
        char buffer[LINE_READ_SIZE];
        while (server.read(buffer, LINE_READ_SIZE) > 0) server.write(&ACK_BYTE, 1);
    });
    PipeHandle client = open_thread_pipe("\\\\.\\pipe\\bench");
    for (auto _ : state) send_line(client, LINE, LINE_LENGTH);
    // Without this close the server thread stays in its read and the join never returns.
    client.close();
    main_side.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChannelRoundTrip)->UseRealTime();

void BM_MinimalHandoff(benchmark::State& state) {
    Handoff h;
    std::thread main_side([&] {
        char buffer[CACHE_LINE];
        // Both sides count from 1: the helper awaits n while the timing loop publishes ++n, so
        // each expects the number the other sends next.
        for (uint32_t n = 1;; ++n) {
            await(h.sequence, n, h.stop);
            // Stop is checked before the copy, so the wake-up sent after the timing loop ends the
            // thread without reading the slot.
            if (h.stop.load(std::memory_order_relaxed)) return;
            std::memcpy(buffer, h.slot, LINE_LENGTH);
            benchmark::DoNotOptimize(buffer);
            publish(h.acknowledged, n);
        }
    });
    uint32_t n = 0;
    for (auto _ : state) {
        std::memcpy(h.slot, LINE, LINE_LENGTH);
        publish(h.sequence, ++n);
        await(h.acknowledged, n, h.stop);
    }
    // Stop is stored before the last publish, so a helper woken by that value, from its spin or
    // its futex sleep, sees stop set.
    h.stop.store(true);
    publish(h.sequence, ++n);
    main_side.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MinimalHandoff)->UseRealTime();

void BM_KernelPipeRoundTrip(benchmark::State& state) {
    int to_main[2];
    int to_generator[2];
    if (pipe(to_main) != 0 || pipe(to_generator) != 0) {
        state.SkipWithError("pipe");
        return;
    }
    std::thread main_side([&] {
        char buffer[LINE_READ_SIZE];
        // Read returns zero once to_main[1] is closed after the loop, ending this thread.
        while (read(to_main[0], buffer, LINE_READ_SIZE) > 0) {
            if (write(to_generator[1], &ACK_BYTE, 1) != 1) break;
        }
    });
    char ack;
    for (auto _ : state) {
        if (write(to_main[1], LINE, LINE_LENGTH) < 0 || read(to_generator[0], &ack, 1) != 1) break;
    }
    // Only the write end the helper reads from is closed before the join, so its read sees end of
    // file; the other ends are closed once the thread is done with them.
    close(to_main[1]);
    main_side.join();
    close(to_main[0]);
    close(to_generator[0]);
    close(to_generator[1]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernelPipeRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
