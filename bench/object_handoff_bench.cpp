// The whole object sent through the minimal lock-step handoff and written to a
// file: the generator formats a line, hands it over and waits for the
// acknowledgement before it formats the next, as the tool's protocol requires;
// the other thread copies the line into a 256 KB buffer, writes the buffer out
// when full, and acknowledges. Nothing else runs: no screen, no channel of
// ours. This is the least any implementation of the lock-step protocol can take
// for the whole object on this machine, set beside the whole run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gcode/emitter.h"
#include "gcode/path_set.h"
#include "gcode/print_program.h"
#include "minimal_handoff.h"

namespace {

using namespace minimal_handoff;

constexpr long OBJECT_LINES = 3758388;
constexpr size_t FILE_BUFFER = 256 * 1024;

class HandoffSink : public LineSink {
public:
    explicit HandoffSink(Handoff& h) : h_(h) {}
    void send_line(const char* text, size_t length) override {
        std::memcpy(h_.slot, text, length);
        h_.length.store(static_cast<uint32_t>(length), std::memory_order_relaxed);
        publish(h_.sequence, ++sent_);
        await(h_.acknowledged, sent_, h_.stop);
    }
    uint32_t sent() const { return sent_; }

private:
    Handoff& h_;
    uint32_t sent_ = 0;
};

// Receives lines until told to stop, writing them to `fd`; returns the lines.
long receive_into(Handoff& h, int fd) {
    std::vector<char> buffer(FILE_BUFFER);
    size_t used = 0;
    long lines = 0;
    bool ok = true;
    for (uint32_t n = 1;; ++n) {
        await(h.sequence, n, h.stop);
        if (h.stop.load(std::memory_order_relaxed)) break;
        const uint32_t length = h.length.load(std::memory_order_relaxed);
        if (used + length > buffer.size()) {
            ok = ok && write(fd, buffer.data(), used) == static_cast<ssize_t>(used);
            used = 0;
        }
        std::memcpy(buffer.data() + used, h.slot, length);
        used += length;
        ++lines;
        publish(h.acknowledged, n);
    }
    ok = ok && write(fd, buffer.data(), used) == static_cast<ssize_t>(used) && fsync(fd) == 0;
    return ok ? lines : -1;
}

void BM_ObjectThroughMinimalHandoff(benchmark::State& state) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/object_handoff_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        state.SkipWithError("cannot create a temporary file");
        return;
    }
    unlink(path.c_str());
    EntryTexts texts;
    std::strcpy(texts.z_start_text, "0");
    std::strcpy(texts.heat_temp_text, "210");
    std::strcpy(texts.speed_text, "300");
    for (auto _ : state) {
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) break;
        Handoff h;
        long received = 0;
        std::thread main_side([&] { received = receive_into(h, fd); });
        HandoffSink sink(h);
        GcodeEmitter emitter(texts, sink);
        VisorPathSet paths;
        build_path_set(paths);
        write_object(emitter, paths, 0);
        h.stop.store(true);
        publish(h.sequence, sink.sent() + 1);
        main_side.join();
        if (received != OBJECT_LINES) state.SkipWithError("lines lost or not written");
    }
    close(fd);
    state.SetItemsProcessed(state.iterations() * OBJECT_LINES);
}
BENCHMARK(BM_ObjectThroughMinimalHandoff)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
