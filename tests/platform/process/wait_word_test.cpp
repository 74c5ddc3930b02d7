#include "platform/process/wait_word.h"
#include "platform/process/process_barrier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// Long enough never to run out in a passing test; a missed wake-up then shows as
// a failed wait instead of a hang.
constexpr int NEVER_MS = 60000;

TEST(WaitWord, RunsOutOfTimeWhileTheWordKeepsItsValue) {
    std::atomic<uint32_t> word{7};
    EXPECT_FALSE(wait_word(word, 7, 10));
    EXPECT_EQ(word.load(), 7u);
}

TEST(WaitWord, ReturnsAtOnceWhenTheWordHoldsAnotherValue) {
    std::atomic<uint32_t> word{8};
    EXPECT_TRUE(wait_word(word, 7, NEVER_MS));
}

struct WakeCase {
    const char* name;
    int sleepers;
};

class WaitWordWake : public testing::TestWithParam<WakeCase> {};

TEST_P(WaitWordWake, EndsTheWaitOfEverySleeper) {
    std::atomic<uint32_t> word{0};
    std::vector<std::thread> sleepers;
    std::vector<char> woken(static_cast<size_t>(GetParam().sleepers), 0);
    for (char& flag : woken) {
        sleepers.emplace_back([&word, &flag] {
            bool in_time = true;
            while (in_time && word.load() == 0) in_time = wait_word(word, 0, NEVER_MS);
            flag = in_time;
        });
    }
    // Gives the sleepers time to fall asleep, so that the wake-up is what ends
    // their wait; the result does not depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    word.store(1);
    wake_all(word);
    for (std::thread& t : sleepers) t.join();
    for (char flag : woken) EXPECT_TRUE(flag);
}

INSTANTIATE_TEST_SUITE_P(Wakes, WaitWordWake,
                         testing::Values(WakeCase{"one_sleeper", 1}, WakeCase{"three_sleepers", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Store buffering, the fault process_barrier() exists to rule out: each thread
// stores to its own word, then loads the other's. One side runs the barrier
// between the two, the other only a compiler barrier; at least one must see the
// other's store, every round. The rounds start both sides together, the second
// after a varying delay, so that their stores often meet in flight. The rounds
// go on for a set time (both spin, and stall whenever a core is taken from
// them), with a least number of rounds; the time only decides how many rounds
// are checked, never whether the test passes.
TEST(ProcessBarrier, OneSideSeesTheOthersStoreEveryRound) {
    if (!process_barrier_ready()) GTEST_SKIP() << "no process-wide barrier on this system";
    constexpr uint32_t MOST_ROUNDS = 50000;
    constexpr uint32_t LEAST_ROUNDS = 2000;
    constexpr uint32_t STOP = UINT32_MAX;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::atomic<uint32_t> round{0};
    std::atomic<uint32_t> done{0};
    std::atomic<uint32_t> mover_word{0};
    std::atomic<uint32_t> sleeper_word{0};
    std::atomic<uint32_t> mover_saw{0};
    uint32_t both_missed = 0;
    std::thread mover([&] {
        for (uint32_t r = 1;; ++r) {
            for (uint32_t now = round.load(std::memory_order_acquire); now != r;
                 now = round.load(std::memory_order_acquire)) {
                if (now == STOP) return;
            }
            mover_word.store(r, std::memory_order_relaxed);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            mover_saw.store(sleeper_word.load(std::memory_order_relaxed),
                            std::memory_order_relaxed);
            done.store(r, std::memory_order_release);
        }
    });
    uint32_t rounds = 0;
    uint32_t barrier_failed_in = 0;  // the round whose barrier failed, if any
    for (uint32_t r = 1; r <= MOST_ROUNDS; ++r) {
        round.store(r, std::memory_order_release);
        for (uint32_t delay = r % 64; delay > 0; --delay) {
            std::atomic_signal_fence(std::memory_order_seq_cst);  // keeps the delay loop
        }
        sleeper_word.store(r, std::memory_order_relaxed);
        if (!process_barrier()) barrier_failed_in = r;
        const uint32_t seen = mover_word.load(std::memory_order_relaxed);
        while (done.load(std::memory_order_acquire) != r) {
        }
        rounds = r;
        if (barrier_failed_in) break;
        if (seen != r && mover_saw.load(std::memory_order_relaxed) != r) ++both_missed;
        if (r >= LEAST_ROUNDS && r % 256 == 0 && std::chrono::steady_clock::now() > until) break;
    }
    round.store(STOP, std::memory_order_release);
    mover.join();
    EXPECT_EQ(barrier_failed_in, 0u) << "the barrier failed";
    EXPECT_EQ(both_missed, 0u) << "in " << rounds << " rounds";
}

}  // namespace
