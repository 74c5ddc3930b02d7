#include "platform/wait_word.h"

#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace
