#include "platform/process/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

class EndProcess : public testing::TestWithParam<int> {};

// The child process sends its standard output to a file, leaves text without a
// line feed in the buffer and a thread that never ends, then ends itself.
TEST_P(EndProcess, FlushesStandardOutputAndEndsWithTheCodeWhileAnotherThreadRuns) {
    const int code = GetParam();
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("visor_end_process_" + std::to_string(code));
    const std::string name = path.string();
    EXPECT_EXIT(
        {
            if (!std::freopen(name.c_str(), "w", stdout)) std::abort();
            std::setvbuf(stdout, nullptr, _IOFBF, 4096);
            std::fputs("last words", stdout);
            std::thread([] {
                for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
            }).detach();
            end_process(code);
        },
        testing::ExitedWithCode(code), "");
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "last words");
    file.close();
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Codes, EndProcess, testing::Values(0, 3));

}  // namespace
