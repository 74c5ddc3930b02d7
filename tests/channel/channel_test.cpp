#include "channel/channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

std::string unique_name() {
    return std::string("\\\\.\\pipe\\channel_") +
           testing::UnitTest::GetInstance()->current_test_info()->name();
}

// The receiving end in its simplest form: one read, one acknowledgement.
struct Receiver {
    std::vector<std::string> reads;
    bool saw_end_marker = false;
    void run(PipeHandle& server, char reply = ACK_BYTE) {
        char buffer[LINE_READ_SIZE];
        for (;;) {
            long n = server.read(buffer, LINE_READ_SIZE);
            if (n <= 0) return;
            std::string read(buffer, static_cast<size_t>(n));
            server.write(&reply, 1);
            if (read == END_MARKER) {
                saw_end_marker = true;
                return;
            }
            reads.push_back(read);
        }
    }
};

TEST(SendLine, OneAcknowledgementPerLine) {
    const std::string name = unique_name();
    Receiver receiver;
    // The thread owns the server end: if it stops early, the end closes and
    // the sends below fail at once instead of waiting.
    std::thread main_side([&receiver, server = create_thread_pipe(name.c_str(), PIPE_BUFFER_SIZE,
                                                                  PIPE_BUFFER_SIZE)]() mutable {
        if (server.connect(5000)) receiver.run(server);
    });
    PipeHandle client = open_thread_pipe(name.c_str());
    ASSERT_TRUE(client.valid());
    int acknowledged = 0;
    for (int i = 0; i < 1000; ++i) acknowledged += send_line(client, "G1 Z0.100\n") == 1;
    EXPECT_EQ(send_line(client, END_MARKER), 1);
    main_side.join();
    EXPECT_EQ(acknowledged, 1000);
    EXPECT_EQ(receiver.reads.size(), 1000u);
    EXPECT_TRUE(receiver.saw_end_marker);
}

TEST(SendLine, AnyByteReleasesButOnlyTheAckCountsAsSuccess) {
    const std::string name = unique_name();
    PipeHandle server = create_thread_pipe(name.c_str(), PIPE_BUFFER_SIZE, PIPE_BUFFER_SIZE);
    PipeHandle client = open_thread_pipe(name.c_str());
    std::thread main_side([server = std::move(server)]() mutable {
        Receiver receiver;
        receiver.run(server, '?');
    });
    EXPECT_EQ(send_line(client, "G28\n"), -1);
    EXPECT_EQ(send_line(client, END_MARKER), -1);
    main_side.join();
}

TEST(SendLine, BrokenChannelReturnsAtOnce) {
    const std::string name = unique_name();
    PipeHandle server = create_thread_pipe(name.c_str(), PIPE_BUFFER_SIZE, PIPE_BUFFER_SIZE);
    PipeHandle client = open_thread_pipe(name.c_str());
    std::thread main_side([&] {
        char buffer[LINE_READ_SIZE];
        server.read(buffer, LINE_READ_SIZE);
        server.close();  // gone without acknowledging
    });
    EXPECT_EQ(send_line(client, "G28\n"), -1);
    main_side.join();
    ChannelSink sink(client);
    sink.send_line("G28\n", 4);
    EXPECT_TRUE(sink.broken());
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
    std::strcpy(job.texts.z_start_text, "0");
    std::strcpy(job.texts.heat_temp_text, "210");
    std::strcpy(job.texts.speed_text, "300");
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
