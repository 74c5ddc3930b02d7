#include "channel/thread_pipe.h"

#include "channel/pipe_wait_counts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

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
    explicit Connected(size_t buffer_size = 255)
        : name(unique_name()),
          server(create_thread_pipe(name.c_str(), buffer_size, buffer_size)),
          client(open_thread_pipe(name.c_str())) {}
    std::string name;
    PipeHandle server;
    PipeHandle client;
};

// Reads until `length` bytes have come or the pipe breaks.
std::string read_exactly(PipeHandle& end, size_t length, size_t piece) {
    std::string received;
    std::string buffer(piece, '\0');
    while (received.size() < length) {
        const long n = end.read(buffer.data(), std::min(piece, length - received.size()));
        if (n <= 0) break;
        received.append(buffer.data(), static_cast<size_t>(n));
    }
    return received;
}

TEST(ThreadPipe, OpenAndConnect) {
    Connected c;
    ASSERT_TRUE(c.server.valid());
    ASSERT_TRUE(c.client.valid());
    EXPECT_TRUE(c.server.connect(0));  // the client came first: reported at once
    EXPECT_FALSE(create_thread_pipe(c.name.c_str(), 255, 255).valid()) << "name in use";
    EXPECT_FALSE(open_thread_pipe(c.name.c_str()).valid()) << "one client only";
    EXPECT_FALSE(open_thread_pipe("\\\\.\\pipe\\nobody").valid());
}

TEST(ThreadPipe, ConnectTimesOutWithoutClient) {
    PipeHandle server = create_thread_pipe(unique_name().c_str(), 255, 255);
    EXPECT_FALSE(server.connect(10));
    EXPECT_FALSE(server.broken()) << "no client yet is not a broken pipe";
}

TEST(ThreadPipe, ConnectWakesWhenTheClientOpens) {
    const std::string name = unique_name();
    PipeHandle server = create_thread_pipe(name.c_str(), 255, 255);
    PipeHandle client;
    std::thread opener([&] {
        let_it_fall_asleep();
        client = open_thread_pipe(name.c_str());
    });
    EXPECT_TRUE(server.connect(60000));
    opener.join();
    EXPECT_TRUE(client.valid());
}

TEST(ThreadPipe, ByteStreamBothWays) {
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

TEST(ThreadPipe, ClosedEndBreaksThePipeAfterWhatIsLeft) {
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

TEST(ThreadPipe, AssigningOverALiveEndClosesIt) {
    Connected c;
    c.client = PipeHandle();
    char b;
    EXPECT_EQ(c.server.read(&b, 1), -1);
    EXPECT_TRUE(c.server.broken());
}

TEST(ThreadPipe, BrokenEndsAsEachSideSeesThem) {
    Connected c;
    EXPECT_FALSE(c.server.broken());
    EXPECT_FALSE(c.client.broken());
    c.server.close();
    EXPECT_TRUE(c.client.broken());
    EXPECT_EQ(c.client.write("x", 1), -1);
    Connected d;
    d.client.close();
    EXPECT_TRUE(d.server.broken());
    EXPECT_TRUE(d.client.broken()) << "a closed handle is no pipe at all";
}

// A read with nothing to come spins past its pauses, then sleeps, once; the
// write it waits for wakes it. The write is made only once the reader's end
// counts its sleep, so that the counts are exact.
TEST(ThreadPipe, AWaitOutlastingItsSpinSleepsOnceAndIsWoken) {
    Connected c;
    long got = 0;
    std::thread reader([&] {
        char b;
        got = c.client.read(&b, 1);
    });
    while (pipe_wait_counts(c.client).sleeps == 0) std::this_thread::yield();
    EXPECT_EQ(c.server.write("x", 1), 1);
    reader.join();
    EXPECT_EQ(got, 1);
    const PipeWaitCounts client = pipe_wait_counts(c.client);
    EXPECT_EQ(client.long_spins, 1u);
    EXPECT_EQ(client.sleeps, 1u);
    const PipeWaitCounts server = pipe_wait_counts(c.server);
    EXPECT_EQ(server.long_spins, 0u) << "the server never waited";
    EXPECT_EQ(server.sleeps, 0u);
    EXPECT_EQ(pipe_wait_counts(PipeHandle()).sleeps, 0u) << "no end, no waits";
}

TEST(ThreadPipe, NameIsFreeAgainOnceTheServerCloses) {
    const std::string name = unique_name();
    PipeHandle first = create_thread_pipe(name.c_str(), 255, 255);
    first.close();
    EXPECT_TRUE(create_thread_pipe(name.c_str(), 255, 255).valid());
}

// A call that blocks, and what ends it from another thread.
struct BlockedCase {
    const char* name;
    bool fill_toward_server;  // fill that ring first, so that a write there blocks
    bool fill_toward_client;
    std::function<long(Connected&)> blocked;
    std::function<void(Connected&)> release;
    long result;  // of the blocked call
};

long read_into_nothing(PipeHandle& end, size_t capacity) {
    std::string buffer(capacity, '\0');
    return end.read(buffer.data(), capacity);
}

class ThreadPipeBlocked : public testing::TestWithParam<BlockedCase> {};

TEST_P(ThreadPipeBlocked, WakesWithTheRightResult) {
    Connected c;
    const std::string full(255, 'f');
    if (GetParam().fill_toward_server) {
        ASSERT_EQ(c.client.write(full.data(), full.size()), 255);
    }
    if (GetParam().fill_toward_client) {
        ASSERT_EQ(c.server.write(full.data(), full.size()), 255);
    }
    long result = 0;
    std::thread blocked([&] { result = GetParam().blocked(c); });
    let_it_fall_asleep();
    GetParam().release(c);
    blocked.join();
    EXPECT_EQ(result, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Wakes, ThreadPipeBlocked,
    testing::Values(BlockedCase{"server_read_ended_by_a_write", false, false,
                                [](Connected& c) { return read_into_nothing(c.server, 63); },
                                [](Connected& c) { c.client.write("abc", 3); }, 3},
                    BlockedCase{"client_read_ended_by_a_write", false, false,
                                [](Connected& c) { return read_into_nothing(c.client, 1); },
                                [](Connected& c) { c.server.write("-", 1); }, 1},
                    BlockedCase{"client_write_into_a_full_ring_ended_by_a_read", true, false,
                                [](Connected& c) { return c.client.write("xy", 2); },
                                [](Connected& c) { read_into_nothing(c.server, 100); }, 2},
                    BlockedCase{"server_write_into_a_full_ring_ended_by_a_read", false, true,
                                [](Connected& c) { return c.server.write("xy", 2); },
                                [](Connected& c) { read_into_nothing(c.client, 100); }, 2},
                    BlockedCase{"server_read_ended_by_the_client_closing", false, false,
                                [](Connected& c) { return read_into_nothing(c.server, 63); },
                                [](Connected& c) { c.client.close(); }, -1},
                    BlockedCase{"client_read_ended_by_the_server_closing", false, false,
                                [](Connected& c) { return read_into_nothing(c.client, 1); },
                                [](Connected& c) { c.server.close(); }, -1},
                    BlockedCase{"client_write_into_a_full_ring_ended_by_the_server_closing", true,
                                false, [](Connected& c) { return c.client.write("xy", 2); },
                                [](Connected& c) { c.server.close(); }, -1},
                    BlockedCase{"server_write_into_a_full_ring_ended_by_the_client_closing", false,
                                true, [](Connected& c) { return c.server.write("xy", 2); },
                                [](Connected& c) { c.client.close(); }, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Streams through rings of several sizes, wrapping at their ends many times,
// in lock step and in bulk. The other thread owns its end: if it fails, its
// end closes and this side's reads end instead of waiting for ever.
struct StreamCase {
    const char* name;
    size_t buffer_size;
    size_t read_piece;
};

class ThreadPipeStream : public testing::TestWithParam<StreamCase> {};

TEST_P(ThreadPipeStream, LockStepLinesComeOutWholeAndInOrder) {
    const std::string name = unique_name();
    PipeHandle server =
        create_thread_pipe(name.c_str(), GetParam().buffer_size, GetParam().buffer_size);
    // Lines of every length a read takes, each acknowledged once whole (a line
    // larger than the buffer comes in several reads).
    constexpr size_t LONGEST = 63;
    constexpr int ROUNDS = 50;
    std::string sent;
    for (int round = 0; round < ROUNDS; ++round) {
        for (size_t length = 1; length <= LONGEST; ++length) {
            for (size_t i = 0; i < length; ++i) sent += static_cast<char>('a' + (length + i) % 26);
        }
    }
    std::thread generator([&sent, client = open_thread_pipe(name.c_str())]() mutable {
        char ack = 0;
        size_t at = 0;
        for (int round = 0; round < ROUNDS; ++round) {
            for (size_t length = 1; length <= LONGEST; at += length, ++length) {
                if (client.write(sent.data() + at, length) != static_cast<long>(length)) return;
                if (client.read(&ack, 1) != 1) return;
            }
        }
    });
    std::string received;
    for (int round = 0; round < ROUNDS; ++round) {
        for (size_t length = 1; length <= LONGEST; ++length) {
            const std::string line = read_exactly(server, length, GetParam().read_piece);
            received += line;
            if (line.size() != length) break;
            server.write("-", 1);
        }
    }
    server.close();
    generator.join();
    EXPECT_EQ(received, sent);
}

TEST_P(ThreadPipeStream, BulkWriteComesOutWholeAndInOrder) {
    Connected c(GetParam().buffer_size);
    std::string bulk(10000, ' ');
    for (size_t i = 0; i < bulk.size(); ++i) bulk[i] = static_cast<char>('A' + i * 7 % 26);
    long written = 0;
    std::thread writer([&bulk, &written, server = std::move(c.server)]() mutable {
        written = server.write(bulk.data(), bulk.size());
    });
    const std::string received = read_exactly(c.client, bulk.size(), GetParam().read_piece);
    writer.join();
    EXPECT_EQ(written, 10000);
    EXPECT_EQ(received, bulk);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ThreadPipeStream,
                         testing::Values(StreamCase{"one_byte_ring", 1, 63},
                                         StreamCase{"small_ring_odd_reads", 7, 5},
                                         StreamCase{"channel_ring", 255, 63},
                                         StreamCase{"channel_ring_odd_reads", 255, 37},
                                         // Asked for more than a ring holds: made with 255.
                                         StreamCase{"oversized_ring", 4096, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A ring holds the bytes it was made for, brought within 1 to 255: a writer
// of more than that sleeps once the ring is full, and a read then takes all
// that the ring holds, no more.
struct RingCase {
    const char* name;
    size_t asked;
    size_t held;
};

class ThreadPipeRing : public testing::TestWithParam<RingCase> {};

TEST_P(ThreadPipeRing, HoldsWhatItWasMadeFor) {
    Connected c(GetParam().asked);
    const std::string sent(300, 'x');
    long written = 0;
    std::thread writer([&] { written = c.server.write(sent.data(), sent.size()); });
    while (pipe_wait_counts(c.server).sleeps == 0) std::this_thread::yield();
    std::string buffer(4096, '\0');
    EXPECT_EQ(c.client.read(buffer.data(), buffer.size()), static_cast<long>(GetParam().held));
    const std::string rest = read_exactly(c.client, sent.size() - GetParam().held, 4096);
    writer.join();
    EXPECT_EQ(written, 300);
    EXPECT_EQ(rest.size(), sent.size() - GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ThreadPipeRing,
                         testing::Values(RingCase{"none_asked", 0, 1}, RingCase{"one_byte", 1, 1},
                                         RingCase{"small", 7, 7}, RingCase{"largest", 255, 255},
                                         RingCase{"oversized", 4096, 255}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
