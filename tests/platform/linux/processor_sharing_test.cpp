// Threads that share a processor: moving one to another processor keeps the
// set it may run on; a lock-step exchange through a
// pipe completes whole whether its two threads start on one processor with
// another free, or can only ever run on one.
#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <thread>

#include <atomic>

#include "channel/thread_pipe.h"
#include "platform/processor.h"

namespace {

bool same_set(const cpu_set_t& a, const cpu_set_t& b) {
    return CPU_EQUAL(&a, &b);
}

// Where the thread runs after the move is not checked: once the set is put
// back, the system may move it anywhere, the processor it left included.
TEST(ProcessorSharing, AMoveKeepsTheAllowedSet) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    if (CPU_COUNT(&before) < 2) GTEST_SKIP() << "a single processor to run on";
    ASSERT_TRUE(move_to_another_processor(current_processor()));
    cpu_set_t after;
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(same_set(before, after));
}

TEST(ProcessorSharing, AMoveFailsWithASingleProcessorToRunOn) {
    bool moved = true;
    bool kept = false;
    // In a thread of its own, so that the test's other threads keep their set.
    std::thread pinned([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(current_processor(), &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) return;
        moved = move_to_another_processor(current_processor());
        cpu_set_t after;
        kept = sched_getaffinity(0, sizeof after, &after) == 0 && same_set(one, after);
    });
    pinned.join();
    EXPECT_FALSE(moved);
    EXPECT_TRUE(kept);
}

// Runs LINES lock-step round trips between a thread and the calling one, both
// limited to `cpus` at the start; true when every line and reply came whole.
bool lock_step_on(const cpu_set_t& cpus, bool keep_limit) {
    constexpr int LINES = 20000;
    const std::string name = "\\\\.\\pipe\\shared_processor";
    std::atomic<bool> whole{true};
    std::thread side([&] {
        cpu_set_t all;
        sched_getaffinity(0, sizeof all, &all);
        sched_setaffinity(0, sizeof cpus, &cpus);
        PipeHandle server = create_thread_pipe(name.c_str(), 255, 255);
        std::thread generator([&] {
            sched_setaffinity(0, sizeof cpus, &cpus);
            PipeHandle client = open_thread_pipe(name.c_str());
            if (!keep_limit) sched_setaffinity(0, sizeof all, &all);
            char ack = 0;
            for (int i = 0; i < LINES && whole; ++i) {
                whole = client.write("G1 X1\n", 6) == 6 && client.read(&ack, 1) == 1 && ack == '+';
            }
        });
        if (!server.connect(10000)) whole = false;
        if (!keep_limit) sched_setaffinity(0, sizeof all, &all);
        char buffer[64];
        for (int i = 0; i < LINES; ++i) {
            if (server.read(buffer, sizeof buffer) != 6 || std::string(buffer, 6) != "G1 X1\n")
                break;
            server.write("+", 1);
        }
        generator.join();
    });
    side.join();
    return whole;
}

TEST(ProcessorSharing, LockStepCompletesOnOneProcessorAlone) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(current_processor(), &one);
    EXPECT_TRUE(lock_step_on(one, true));
}

TEST(ProcessorSharing, LockStepCompletesWhenStartedOnOneOfSeveral) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(current_processor(), &one);
    EXPECT_TRUE(lock_step_on(one, false));
}

}  // namespace
