#include "app/generator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "support/entry_texts_of.h"

namespace {

std::string unique_name() {
    return std::string("\\\\.\\pipe\\generator_") +
           testing::UnitTest::GetInstance()->current_test_info()->name();
}

TEST(GeneratorMain, WithoutAServerSendsNothingAndFails) {
    GeneratorJob job;
    job.pipe_name = unique_name();
    EXPECT_EQ(generator_main(job), -1);
}

// The whole object through the channel: every line in one read, the end marker last.
TEST(GeneratorMain, WholeObjectThroughTheChannel) {
    GeneratorJob job;
    job.pipe_name = unique_name();
    job.texts = entry_texts_of("0", "210", "300");
    int result = 0;
    // Declared before the server end, so that a failed assertion closes the end
    // first: the generator then stops at its next line and the join ends.
    std::jthread generator;
    PipeHandle server =
        create_thread_pipe(job.pipe_name.c_str(), PIPE_BUFFER_SIZE, PIPE_BUFFER_SIZE);
    generator = std::jthread([&] { result = generator_main(job); });
    ASSERT_TRUE(server.connect(5000));
    char buffer[LINE_READ_SIZE];
    long lines = 0;
    long partial = 0;
    std::string last;
    for (;;) {
        long n = server.read(buffer, LINE_READ_SIZE);
        ASSERT_GT(n, 0);
        server.write(&ACK_BYTE, 1);
        if (n == 5 && std::memcmp(buffer, END_MARKER, 5) == 0) break;
        ++lines;
        partial += buffer[n - 1] != '\n';
        last.assign(buffer, static_cast<size_t>(n));
    }
    generator.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lines, 3758388);
    EXPECT_EQ(partial, 0);
    EXPECT_EQ(last, "M109 S0\n");
    char b;
    EXPECT_EQ(server.read(&b, 1), -1) << "the generator closes its end";
}

}  // namespace
