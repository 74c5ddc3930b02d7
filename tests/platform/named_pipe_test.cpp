#include "platform/named_pipe.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

std::string unique_name() {
    return std::string("\\\\.\\pipe\\test_") +
           testing::UnitTest::GetInstance()->current_test_info()->name();
}

struct Connected {
    Connected()
        : name(unique_name()),
          server(create_named_pipe(name.c_str(), 255, 255)),
          client(open_named_pipe(name.c_str())) {}
    std::string name;
    PipeHandle server;
    PipeHandle client;
};

TEST(NamedPipe, OpenAndConnect) {
    Connected c;
    ASSERT_TRUE(c.server.valid());
    ASSERT_TRUE(c.client.valid());
    EXPECT_TRUE(c.server.connect(0));  // the client came first: reported at once
    EXPECT_FALSE(create_named_pipe(c.name.c_str(), 255, 255).valid()) << "name in use";
    EXPECT_FALSE(open_named_pipe(c.name.c_str()).valid()) << "one client only";
    EXPECT_FALSE(open_named_pipe("\\\\.\\pipe\\nobody").valid());
}

TEST(NamedPipe, ConnectTimesOutWithoutClient) {
    PipeHandle server = create_named_pipe(unique_name().c_str(), 255, 255);
    EXPECT_FALSE(server.connect(10));
}

TEST(NamedPipe, ByteStreamBothWays) {
    Connected c;
    EXPECT_EQ(c.client.write("hello\n", 6), 6);
    char buffer[4] = {};
    EXPECT_EQ(c.server.read(buffer, 4), 4);  // a read takes at most what is asked
    EXPECT_EQ(std::string(buffer, 4), "hell");
    EXPECT_EQ(c.server.read(buffer, 4), 2);
    EXPECT_EQ(std::string(buffer, 2), "o\n");
    EXPECT_EQ(c.server.write("-", 1), 1);
    EXPECT_EQ(c.client.read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], '-');
}

TEST(NamedPipe, WriteLargerThanTheBufferWaitsForTheReader) {
    Connected c;
    std::string sent(10000, 'x');
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 26);
    std::thread writer([&] { EXPECT_EQ(c.client.write(sent.data(), sent.size()), 10000); });
    std::string received;
    char buffer[100];
    while (received.size() < sent.size()) {
        long n = c.server.read(buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        received.append(buffer, static_cast<size_t>(n));
    }
    writer.join();
    EXPECT_EQ(received, sent);
}

TEST(NamedPipe, ClosedEndBreaksThePipeAfterWhatIsLeft) {
    Connected c;
    c.client.write("ab", 2);
    c.client.close();
    EXPECT_FALSE(c.client.valid());
    char buffer[8];
    EXPECT_EQ(c.server.read(buffer, 8), 2);  // what was written is still read
    EXPECT_EQ(c.server.read(buffer, 8), -1);
    EXPECT_TRUE(c.server.broken());
    EXPECT_EQ(c.server.write("x", 1), -1);
}

TEST(NamedPipe, DisconnectWakesABlockedReader) {
    Connected c;
    std::thread reader([&] {
        char b;
        EXPECT_EQ(c.client.read(&b, 1), -1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it fall asleep
    c.server.disconnect();
    reader.join();
    EXPECT_TRUE(c.client.broken());
}

TEST(NamedPipe, NameIsFreeAgainOnceTheServerCloses) {
    const std::string name = unique_name();
    PipeHandle first = create_named_pipe(name.c_str(), 255, 255);
    first.close();
    EXPECT_TRUE(create_named_pipe(name.c_str(), 255, 255).valid());
}

TEST(NamedPipe, LockStepExchange) {
    Connected c;
    constexpr int LINES = 20000;
    std::thread generator([&] {
        char ack;
        for (int i = 0; i < LINES; ++i) {
            c.client.write("G1 X1\n", 6);
            ASSERT_EQ(c.client.read(&ack, 1), 1);
        }
    });
    char buffer[64];
    for (int i = 0; i < LINES; ++i) {
        ASSERT_EQ(c.server.read(buffer, 63), 6);
        c.server.write("-", 1);
    }
    generator.join();
}

}  // namespace
