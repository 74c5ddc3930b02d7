#include "platform/process/processor.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <vector>

namespace {

// Holds the calling thread on one processor at a time, and gives it back all
// of the process's processors at the end.
class Pinned {
public:
    Pinned() { GetProcessAffinityMask(GetCurrentProcess(), &process_, &system_); }
    ~Pinned() { SetThreadAffinityMask(GetCurrentThread(), process_); }
    std::vector<int> processors() const {
        std::vector<int> numbers;
        for (int i = 0; i < 64; ++i) {
            if (process_ & (DWORD_PTR{1} << i)) numbers.push_back(i);
        }
        return numbers;
    }
    bool pin(int number) {
        return SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << number) != 0;
    }

private:
    DWORD_PTR process_ = 0;
    DWORD_PTR system_ = 0;
};

}  // namespace

// Whichever way the number is read, it is the processor the thread is held on.
TEST(CurrentProcessor, NamesTheProcessorTheThreadIsHeldOn) {
    Pinned pinned;
    const std::vector<int> processors = pinned.processors();
    ASSERT_FALSE(processors.empty());
    for (int number : processors) {
        ASSERT_TRUE(pinned.pin(number)) << number;
        // The system moves the thread at its next scheduling point at the latest.
        SwitchToThread();
        EXPECT_EQ(static_cast<DWORD>(current_processor()), GetCurrentProcessorNumber());
        EXPECT_EQ(current_processor(), number);
    }
}
