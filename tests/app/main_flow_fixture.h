#pragma once

// What the tests of the main flow share: a generator thread's procedure that
// sends given lines, and a run on a scripted console into a folder of its own.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/main_flow.h"
#include "platform/process/termination.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"

// A generator that sends the given lines, then the end marker, and keeps what it
// saw. The main flow never waits for its thread, so what it records is read only
// after finished() has seen the thread's procedure return.
struct ScriptedGenerator {
    std::vector<std::string> lines;
    bool close_before_end = false;
    bool open_channel = true;
    std::shared_ptr<EntryTexts> texts_seen = std::make_shared<EntryTexts>();
    std::shared_ptr<BedCentre> centre_seen = std::make_shared<BedCentre>();
    std::shared_ptr<std::vector<int>> results = std::make_shared<std::vector<int>>();
    std::shared_ptr<std::promise<void>> done = std::make_shared<std::promise<void>>();
    std::shared_future<void> done_future = done->get_future().share();

    std::shared_ptr<std::atomic<bool>> entered = std::make_shared<std::atomic<bool>>(false);

    std::function<int(GeneratorJob&)> procedure() const {
        return [*this](GeneratorJob& job) {
            entered->store(true);
            const int result = send_all(job);
            done->set_value();
            return result;
        };
    }

    // Waits for the generator thread's procedure to return; false after 10 s,
    // so that a hang fails the test instead of stopping the suite.
    bool finished() const {
        return done_future.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }

private:
    int send_all(GeneratorJob& job) const {
        *texts_seen = job.texts;
        *centre_seen = job.centre;
        if (!open_channel) return -1;
        PipeHandle channel = open_thread_pipe(job.pipe_name.c_str());
        if (!channel.valid()) return -1;
        for (const std::string& line : lines) results->push_back(send_line(channel, line.c_str()));
        if (close_before_end) return 0;
        results->push_back(send_line(channel, END_MARKER));
        return 0;
    }
};

struct MainFlow : testing::Test {
    void SetUp() override {
        settings.output_path = path_text(dir / "zadudo0.g");
        hooks.pipe_name = std::string("\\\\.\\pipe\\flow_") +
                          testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    // A test ends with no generator thread of its own still running: one cut
    // off by a failed run would otherwise be killed mid-way with the process.
    void TearDown() override {
        for (const ScriptedGenerator& generator : started) {
            if (!generator.entered->load()) continue;
            EXPECT_TRUE(generator.finished()) << "still running";
        }
    }
    FlowResult run(const ScriptedGenerator& generator) {
        started.push_back(generator);
        hooks.generator = generator.procedure();
        return run_main_flow(console, termination, settings, hooks);
    }
    void type_valid_entries() { console.type_after_flush({"0\n", "210\n", "300\n"}); }
    // The run ended well, with the object generated from these three texts.
    static void expect_made_from(const FlowResult& result, const ScriptedGenerator& g,
                                 const char* z_start, const char* heat_temp, const char* speed) {
        ASSERT_EQ(result.exit_code, 0) << result.message;
        ASSERT_TRUE(g.finished());
        EXPECT_STREQ(g.texts_seen->z_start_text, z_start);
        EXPECT_STREQ(g.texts_seen->heat_temp_text, heat_temp);
        EXPECT_STREQ(g.texts_seen->speed_text, speed);
    }
    void write_old() { std::ofstream(settings.output_path, std::ios::binary) << "old\n"; }
    size_t entries() const { return temp.entries(); }

    TempDir temp;
    std::filesystem::path dir = temp.path();
    FlowSettings settings;
    FlowHooks hooks;
    Termination termination;
    ScriptedConsole console;
    std::vector<ScriptedGenerator> started;  // shares each run's records
    PipeHandle squatter;                     // holds the pipe's name when a case takes it first
};
