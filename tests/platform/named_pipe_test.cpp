/*
 * Tests the named-pipe layer end to end within one process. It covers creating, opening and
 * connecting the two ends, the byte stream in both directions, calls that block until the other
 * side acts, how a disconnect or close shows as a broken pipe, reuse of a freed name, and streams
 * that cross the wrap of the ring and of its byte counters. Each test derives its pipe name from
 * the running test's name. The server is created first and the client then opens the same name;
 * connect reports whether that client is there, whether it opened before the call or while it
 * waits. set_pipe_positions starts the counters at a chosen value between creation and opening.
 */
#include "platform/named_pipe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/named_pipe_testing.h"

namespace {

// The name is the fixed pipe prefix plus the running test's name, read while the test runs.
std::string unique_name() {
    return std::string("\\\\.\\pipe\\test_") +
           testing::UnitTest::GetInstance()->current_test_info()->name();
}

// Lets a thread that was just started reach its wait and fall asleep, so that
// what follows is what ends the wait; no result depends on it.
void let_it_fall_asleep() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

struct Connected {
    // Members initialise in declaration order: name first, then the server that creates the pipe,
    // then the client that opens it and needs the pipe to exist. connect is not called here.
    explicit Connected(size_t buffer_size = 255)
        : name(unique_name()),
          server(create_named_pipe(name.c_str(), buffer_size, buffer_size)),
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
    // While the server end exists, its name cannot be created again, and a second client is
    // refused.
    EXPECT_FALSE(create_named_pipe(c.name.c_str(), 255, 255).valid()) << "name in use";
    EXPECT_FALSE(open_named_pipe(c.name.c_str()).valid()) << "one client only";
    EXPECT_FALSE(open_named_pipe("\\\\.\\pipe\\nobody").valid());
}

TEST(NamedPipe, ConnectTimesOutWithoutClient) {
    PipeHandle server = create_named_pipe(unique_name().c_str(), 255, 255);
    // With no client, connect returns false once its timeout of 10 has passed.
    EXPECT_FALSE(server.connect(10));
    EXPECT_FALSE(server.broken()) << "no client yet is not a broken pipe";
}

TEST(NamedPipe, ConnectWakesWhenTheClientOpens) {
    const std::string name = unique_name();
    PipeHandle server = create_named_pipe(name.c_str(), 255, 255);
    PipeHandle client;
    // The opener sleeps first so the server is already waiting in connect when the client opens;
    // the open must be what wakes it. 60000 only bounds a hang.
    std::thread opener([&] {
        let_it_fall_asleep();
        client = open_named_pipe(name.c_str());
    });
    EXPECT_TRUE(server.connect(60000));
    opener.join();
    EXPECT_TRUE(client.valid());
}

TEST(NamedPipe, ByteStreamBothWays) {
    Connected c;
    EXPECT_EQ(c.client.write("hello\n", 6), 6);
    char buffer[4] = {};
    EXPECT_EQ(c.server.read(buffer, 4), 4);  // a read takes at most what is asked
    EXPECT_EQ(std::string(buffer, 4), "hell");
    // Only the two remaining bytes are there, so the read returns 2 of the 4 asked for instead of
    // waiting for more.
    EXPECT_EQ(c.server.read(buffer, 4), 2);
    EXPECT_EQ(std::string(buffer, 2), "o\n");
    EXPECT_EQ(c.server.write("-", 1), 1);
    EXPECT_EQ(c.client.read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], '-');
}

TEST(NamedPipe, WriteLargerThanTheBufferWaitsForTheReader) {
    Connected c;
    // The 10000 bytes repeat a to z, so any lost, repeated or reordered chunk shows in the final
    // comparison.
    std::string sent(10000, 'x');
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 26);
    // The write is larger than the 255-byte buffer, so it runs in its own thread and can only
    // finish as the loop below reads.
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
    // Once the buffered bytes are read, the next read returns -1 and the pipe counts as broken; a
    // write to it also gives -1.
    EXPECT_EQ(c.server.read(buffer, 8), -1);
    EXPECT_TRUE(c.server.broken());
    EXPECT_EQ(c.server.write("x", 1), -1);
}

// A call that blocks, and what ends it from another thread.
struct BlockedCase {
    const char* name;
    void (*fill)(Connected&);  // fills a ring first, or null
    // Runs in its own thread and must stay blocked until release runs.
    std::function<long(Connected&)> blocked;
    // Runs on the test thread after the short sleep.
    std::function<void(Connected&)> release;
    long result;  // of the blocked call
};

// Writes 255 bytes, the whole buffer Connected makes by default, leaving no room for the client's
// next write.
void fill_toward_server(Connected& c) {
    const std::string full(255, 'f');
    ASSERT_EQ(c.client.write(full.data(), full.size()), 255);
}

// The same fill in the server-to-client direction.
void fill_toward_client(Connected& c) {
    const std::string full(255, 'f');
    ASSERT_EQ(c.server.write(full.data(), full.size()), 255);
}

// Reads into a scratch buffer of the given size and returns only the count; the bytes themselves
// are not needed.
long read_into_nothing(PipeHandle& end, size_t capacity) {
    std::string buffer(capacity, '\0');
    return end.read(buffer.data(), capacity);
}

class NamedPipeBlocked : public testing::TestWithParam<BlockedCase> {};

TEST_P(NamedPipeBlocked, WakesWithTheRightResult) {
    Connected c;
    // The ring is filled before the blocking thread starts, so its write finds no room from the
    // outset.
    if (GetParam().fill) GetParam().fill(c);
    long result = 0;
    // result is written by the blocked thread and read only after the join.
    std::thread blocked([&] { result = GetParam().blocked(c); });
    let_it_fall_asleep();
    GetParam().release(c);
    blocked.join();
    EXPECT_EQ(result, GetParam().result);
}

// A blocked read returns what the write delivered even when it asked for more (3 of 63). A write
// into a full ring returns its whole length once a read makes room. A disconnect or close at the
// other end ends the call with -1.
INSTANTIATE_TEST_SUITE_P(
    Wakes, NamedPipeBlocked,
    testing::Values(BlockedCase{"server_read_ended_by_a_write", nullptr,
                                [](Connected& c) { return read_into_nothing(c.server, 63); },
                                [](Connected& c) { c.client.write("abc", 3); }, 3},
                    BlockedCase{"client_read_ended_by_a_write", nullptr,
                                [](Connected& c) { return read_into_nothing(c.client, 1); },
                                [](Connected& c) { c.server.write("-", 1); }, 1},
                    BlockedCase{"client_write_into_a_full_ring_ended_by_a_read", fill_toward_server,
                                [](Connected& c) { return c.client.write("xy", 2); },
                                [](Connected& c) { read_into_nothing(c.server, 100); }, 2},
                    BlockedCase{"server_write_into_a_full_ring_ended_by_a_read", fill_toward_client,
                                [](Connected& c) { return c.server.write("xy", 2); },
                                [](Connected& c) { read_into_nothing(c.client, 100); }, 2},
                    BlockedCase{"server_read_ended_by_the_client_closing", nullptr,
                                [](Connected& c) { return read_into_nothing(c.server, 63); },
                                [](Connected& c) { c.client.close(); }, -1},
                    BlockedCase{"client_read_ended_by_a_disconnect", nullptr,
                                [](Connected& c) { return read_into_nothing(c.client, 1); },
                                [](Connected& c) { c.server.disconnect(); }, -1},
                    BlockedCase{"client_read_ended_by_the_server_closing", nullptr,
                                [](Connected& c) { return read_into_nothing(c.client, 1); },
                                [](Connected& c) { c.server.close(); }, -1},
                    BlockedCase{"client_write_into_a_full_ring_ended_by_a_disconnect",
                                fill_toward_server,
                                [](Connected& c) { return c.client.write("xy", 2); },
                                [](Connected& c) { c.server.disconnect(); }, -1},
                    BlockedCase{"server_write_into_a_full_ring_ended_by_the_client_closing",
                                fill_toward_client,
                                [](Connected& c) { return c.server.write("xy", 2); },
                                [](Connected& c) { c.client.close(); }, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NamedPipe, BrokenEndsAsEachSideSeesThem) {
    Connected c;
    EXPECT_FALSE(c.server.broken());
    EXPECT_FALSE(c.client.broken());
    // After the server disconnects, the client reports a broken pipe at once, before any read.
    c.server.disconnect();
    EXPECT_TRUE(c.client.broken());
    EXPECT_EQ(c.client.write("x", 1), -1);
    Connected d;
    // Closing the client breaks the pipe as the server sees it, and the closed client itself also
    // reports broken.
    d.client.close();
    EXPECT_TRUE(d.server.broken());
    EXPECT_TRUE(d.client.broken()) << "a closed handle is no pipe at all";
}

TEST(NamedPipe, NameIsFreeAgainOnceTheServerCloses) {
    const std::string name = unique_name();
    PipeHandle first = create_named_pipe(name.c_str(), 255, 255);
    first.close();
    // After close the name can be created again, unlike in OpenAndConnect, where the first server
    // still holds it.
    EXPECT_TRUE(create_named_pipe(name.c_str(), 255, 255).valid());
}

TEST(NamedPipe, LockStepExchange) {
    Connected c;
    constexpr int LINES = 20000;
    std::thread generator([&] {
        char ack;
        for (int i = 0; i < LINES; ++i) {
            // The client waits for each one-byte acknowledgement before writing the next line.
            // Lines therefore never merge, and every server read of up to 63 bytes must return
            // exactly the 6 bytes of one line.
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

// The byte counters wrap around at 2^32 and the ring at its end; a stream must
// come out whole and in order across both, in lock-step and in bulk.
struct WrapCase {
    const char* name;
    // The value both byte counters start from, set before the client opens.
    uint32_t start_position;
    // The ring size in each direction.
    size_t buffer_size;
};

class NamedPipeWrap : public testing::TestWithParam<WrapCase> {};

TEST_P(NamedPipeWrap, StreamsComeOutWholeAcrossTheWrap) {
    const std::string name = unique_name();
    PipeHandle server =
        create_named_pipe(name.c_str(), GetParam().buffer_size, GetParam().buffer_size);
    // Must run after the pipe exists and before the client opens it.
    set_pipe_positions(name.c_str(), GetParam().start_position);
    PipeHandle client = open_named_pipe(name.c_str());
    ASSERT_TRUE(client.valid());

    // Lock-step lines of every length a read takes, each acknowledged once whole
    // (a line larger than the buffer comes in several reads).
    constexpr size_t LONGEST = 63;
    std::string sent;
    // Lines of length 1 to 63, 2016 bytes in all. Each character depends on both the line's length
    // and its position, so a shifted or mixed-up line shows.
    for (size_t length = 1; length <= LONGEST; ++length) {
        for (size_t i = 0; i < length; ++i) sent += static_cast<char>('a' + (length + i) % 26);
    }
    std::thread generator([&] {
        char ack = 0;
        // at is the current line's offset in sent: 0, 1, 3, 6, and so on.
        for (size_t at = 0, length = 1; length <= LONGEST; at += length, ++length) {
            ASSERT_EQ(client.write(sent.data() + at, length), static_cast<long>(length));
            ASSERT_EQ(client.read(&ack, 1), 1);
        }
    });
    std::string received;
    char buffer[LONGEST];
    for (size_t length = 1; length <= LONGEST; ++length) {
        const size_t line_end = received.size() + length;
        while (received.size() < line_end) {
            // Asks for no more than the rest of the current line, so one read never takes bytes
            // beyond it and the request fits the 63-byte buffer. With a 7-byte ring, longer lines
            // arrive over several reads.
            const long n = server.read(buffer, line_end - received.size());
            ASSERT_GT(n, 0);
            received.append(buffer, static_cast<size_t>(n));
        }
        // The acknowledgement is sent only once the whole line has arrived.
        server.write("-", 1);
    }
    generator.join();
    EXPECT_EQ(received, sent);

    // In bulk: one large write, read in pieces of an odd size.
    std::string bulk(10000, ' ');
    // i * 7 % 26 steps through all 26 letters before repeating, since 7 and 26 share no factor.
    for (size_t i = 0; i < bulk.size(); ++i) bulk[i] = static_cast<char>('A' + i * 7 % 26);
    // The bulk transfer runs the other way, server to client, on the same pipe, so its counters
    // continue from where the lock-step left them.
    std::thread writer([&] { EXPECT_EQ(server.write(bulk.data(), bulk.size()), 10000); });
    received.clear();
    while (received.size() < bulk.size()) {
        // 37 divides neither 255 nor 10000, so reads end at varying places in the ring.
        const long n = client.read(buffer, 37);
        ASSERT_GT(n, 0);
        received.append(buffer, static_cast<size_t>(n));
    }
    writer.join();
    EXPECT_EQ(received, bulk);
}

// Starting at 250 in a 255-byte ring reaches the ring's end after 5 bytes. 0xFFFFFFFF - 100 passes
// 2^32 after 101 bytes. The last case passes it after 4 bytes with a 7-byte ring, so most lines
// span several reads.
INSTANTIATE_TEST_SUITE_P(
    Positions, NamedPipeWrap,
    testing::Values(WrapCase{"from_zero", 0, 255}, WrapCase{"ring_end_first", 250, 255},
                    WrapCase{"counter_wrap_first", 0xFFFF'FFFF - 100, 255},
                    WrapCase{"counter_wrap_with_a_small_buffer", 0xFFFF'FFFF - 3, 7}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
