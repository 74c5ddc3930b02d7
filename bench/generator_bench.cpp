// The whole object into a sink that only counts: the generator's own cost per
// line. The baseline formats the same number of typical lines with snprintf.
// Last, the whole object measured move by move for the print summary.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "gcode/emitter.h"
#include "gcode/path_set.h"
#include "gcode/print_program.h"
#include "support/move_measure.h"

namespace {

constexpr long OBJECT_LINES = 3758388;

class CountingSink : public LineSink {
public:
    void send_line(const char* text, size_t length) override {
        ++lines;
        bytes += length + static_cast<unsigned char>(text[0]);
    }
    long lines = 0;
    long bytes = 0;
};

void BM_WholeObject(benchmark::State& state) {
    EntryTexts texts;
    std::strcpy(texts.z_start_text, "0");
    std::strcpy(texts.heat_temp_text, "210");
    std::strcpy(texts.speed_text, "300");
    for (auto _ : state) {
        CountingSink sink;
        GcodeEmitter emitter(texts, sink);
        VisorPathSet paths;
        build_path_set(paths);
        write_object(emitter, paths, 0);
        benchmark::DoNotOptimize(sink.bytes);
        if (sink.lines != OBJECT_LINES) state.SkipWithError("wrong line count");
    }
    state.SetItemsProcessed(state.iterations() * OBJECT_LINES);
}
BENCHMARK(BM_WholeObject)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SnprintfLines(benchmark::State& state) {
    char buffer[256];
    for (auto _ : state) {
        float e = 0;
        float x = -70;
        long bytes = 0;
        for (long i = 0; i < OBJECT_LINES; ++i) {
            e = static_cast<float>(static_cast<double>(e) + 0.012);
            bytes += std::snprintf(buffer, sizeof buffer, "G1 F%s E%.3f X%.3f Y%.3f\n", "300",
                                   static_cast<double>(e), static_cast<double>(x), -73.5);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * OBJECT_LINES);
}
BENCHMARK(BM_SnprintfLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole object measured line by line: what working out the print summary at
// run time would cost, against the figures kept in the source.
void BM_MeasureObject(benchmark::State& state) {
    for (auto _ : state) {
        const ObjectMeasure measured = measure_object();
        if (measured.path_mm != OBJECT_MEASURE.path_mm) state.SkipWithError("figures differ");
    }
}
BENCHMARK(BM_MeasureObject)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
