#include "channel/channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string channel_pipe_name() {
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
    const std::string name = channel_pipe_name();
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
    const std::string name = channel_pipe_name();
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
    const std::string name = channel_pipe_name();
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

// The sink returns once a line is written and awaits its acknowledgement at
// the next send: whenever the main side reads, it finds exactly one line, and
// the end marker comes only after the last line's acknowledgement.
TEST(ChannelSink, KeepsOneLineInFlight) {
    const std::string name = channel_pipe_name();
    PipeHandle server = create_thread_pipe(name.c_str(), PIPE_BUFFER_SIZE, PIPE_BUFFER_SIZE);
    PipeHandle client = open_thread_pipe(name.c_str());
    ChannelSink sink(client);
    const std::vector<std::string> lines = {"G90\n", "G1 F300 Z0.000\n", "M106 S210\n"};
    int end_result = 0;
    // Returns without an acknowledgement: nothing reads yet.
    sink.send_line(lines[0].data(), lines[0].size());
    std::thread generator_side([&] {
        for (size_t i = 1; i < lines.size(); ++i) sink.send_line(lines[i].data(), lines[i].size());
        end_result = sink.send_end();
    });
    std::vector<std::string> reads;
    char buffer[PIPE_BUFFER_SIZE];
    for (;;) {
        const long n = server.read(buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        reads.emplace_back(buffer, static_cast<size_t>(n));
        server.write(&ACK_BYTE, 1);
        if (reads.back() == END_MARKER) break;
    }
    generator_side.join();
    std::vector<std::string> expected = lines;
    expected.emplace_back(END_MARKER);
    EXPECT_EQ(reads, expected);
    EXPECT_EQ(end_result, 1);
    EXPECT_FALSE(sink.broken());
}

TEST(SendLines, WithoutAServerProducesNothingAndFails) {
    const std::string name = channel_pipe_name();
    bool produced = false;
    EXPECT_EQ(send_lines(name.c_str(), [&produced](LineSender&) { produced = true; }), -1);
    EXPECT_FALSE(produced);
}

// The frame sends what the producer makes, one line in flight at a time, then
// the end marker, and closes its end once the marker is acknowledged.
TEST(SendLines, TheProducersLinesThenTheEndMarkerThenTheEndCloses) {
    const std::string name = channel_pipe_name();
    const std::vector<std::string> lines = {"G90\n", "G1 F300 Z0.000\n", "M106 S210\n"};
    int result = 0;
    // Declared before the server end, so that a failed assertion closes the end
    // first: the producer then drops its lines and the join ends.
    std::jthread generator;
    PipeHandle server = create_thread_pipe(name.c_str(), PIPE_BUFFER_SIZE, PIPE_BUFFER_SIZE);
    generator = std::jthread([&] {
        result = send_lines(name.c_str(), [&lines](LineSender& sender) {
            for (const std::string& line : lines) sender.send_line(line.data(), line.size());
        });
    });
    ASSERT_TRUE(server.connect(5000));
    std::vector<std::string> reads;
    char buffer[PIPE_BUFFER_SIZE];
    for (;;) {
        const long n = server.read(buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        reads.emplace_back(buffer, static_cast<size_t>(n));
        server.write(&ACK_BYTE, 1);
        if (reads.back() == END_MARKER) break;
    }
    generator.join();
    std::vector<std::string> expected = lines;
    expected.emplace_back(END_MARKER);
    EXPECT_EQ(reads, expected);
    EXPECT_EQ(result, 0);
    char b;
    EXPECT_EQ(server.read(&b, 1), -1) << "the frame closes its end";
}

// A main side gone after the first line: the producer still runs to its end,
// its lines dropped without a wait, and the frame returns.
TEST(SendLines, AProducerOnABrokenChannelRunsToItsEnd) {
    const std::string name = channel_pipe_name();
    int sent = 0;
    int result = -1;
    std::jthread generator;
    PipeHandle server = create_thread_pipe(name.c_str(), PIPE_BUFFER_SIZE, PIPE_BUFFER_SIZE);
    generator = std::jthread([&] {
        result = send_lines(name.c_str(), [&sent](LineSender& sender) {
            for (; sent < 1000; ++sent) sender.send_line("G28\n", 4);
        });
    });
    ASSERT_TRUE(server.connect(5000));
    char buffer[LINE_READ_SIZE];
    EXPECT_EQ(server.read(buffer, LINE_READ_SIZE), 4);
    server.close();  // gone without acknowledging
    generator.join();
    EXPECT_EQ(sent, 1000);
    EXPECT_EQ(result, 0);
}

// What the main thread's side hands on, recorded: the bytes written and the
// lines shown.
class RecordingReceiver : public ByteWriter, public LineView {
public:
    bool write(const char* bytes, size_t length, std::string* err) override {
        if (refuse_after >= 0 && static_cast<long>(written.size()) >= refuse_after) {
            *err = "refused";
            return false;
        }
        written.append(bytes, length);
        return true;
    }
    void line_received(uint64_t number, const char* shown) override {
        numbers.push_back(number);
        shown_lines.emplace_back(shown, LINE_READ_SIZE);
    }
    void end_received() override { ++ends; }

    long refuse_after = -1;  // bytes written before a write is refused; -1: never
    std::string written;
    std::vector<uint64_t> numbers;
    std::vector<std::string> shown_lines;
    int ends = 0;
};

std::string shown(const std::string& text) {
    return text + std::string(LINE_READ_SIZE - text.size(), ' ');
}

struct ReceiveCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> shown;  // what shows each line, before the padding
};

class ReceiveLines : public testing::TestWithParam<ReceiveCase> {};

// The real sending half against the receiving half: every byte reaches the
// receiver, each line is counted and shown once, the end marker is neither
// written nor counted, and every send is acknowledged.
TEST_P(ReceiveLines, EveryLineWrittenCountedShownAndAcknowledged) {
    const std::string name = channel_pipe_name();
    PipeHandle server = create_thread_pipe(name.c_str(), PIPE_BUFFER_SIZE, PIPE_BUFFER_SIZE);
    std::vector<int> results;
    std::thread generator(
        [&results, lines = GetParam().lines, client = open_thread_pipe(name.c_str())]() mutable {
            for (const std::string& line : lines)
                results.push_back(send_line(client, line.c_str()));
            results.push_back(send_line(client, END_MARKER));
        });
    RecordingReceiver receiver;
    std::string err;
    const bool received = receive_lines(server, receiver, receiver, &err);
    server.close();
    generator.join();
    EXPECT_TRUE(received) << err;
    std::string all;
    for (const std::string& line : GetParam().lines) all += line;
    EXPECT_EQ(receiver.written, all);
    std::vector<std::string> expected_shown;
    std::vector<uint64_t> expected_numbers;
    for (const std::string& text : GetParam().shown) {
        expected_shown.push_back(shown(text));
        expected_numbers.push_back(expected_numbers.size() + 1);
    }
    EXPECT_EQ(receiver.shown_lines, expected_shown);
    EXPECT_EQ(receiver.numbers, expected_numbers);
    EXPECT_EQ(receiver.ends, 1);
    EXPECT_EQ(results, std::vector<int>(GetParam().lines.size() + 1, 1));
}

const std::string LONG_LINE =
    "; With z_start: -0.0000001 heat temp: 0000000210 speed: 0000000300\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, ReceiveLines,
    testing::Values(ReceiveCase{"short_lines", {"G90\n", "M106 S210\n"}, {"G90 ", "M106 S210 "}},
                    ReceiveCase{"a_line_longer_than_a_read_shows_its_first_read",
                                {LONG_LINE, "G90\n"},
                                {LONG_LINE.substr(0, LINE_READ_SIZE), "G90 "}},
                    ReceiveCase{"no_lines", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReceiveLines, AWriterThatRefusesStopsTheReceiving) {
    const std::string name = channel_pipe_name();
    PipeHandle server = create_thread_pipe(name.c_str(), PIPE_BUFFER_SIZE, PIPE_BUFFER_SIZE);
    std::vector<int> results;
    std::thread generator([&results, client = open_thread_pipe(name.c_str())]() mutable {
        for (int i = 0; i < 3; ++i) results.push_back(send_line(client, "G90\n"));
    });
    RecordingReceiver receiver;
    receiver.refuse_after = 4;
    std::string err;
    EXPECT_FALSE(receive_lines(server, receiver, receiver, &err));
    server.close();
    generator.join();
    EXPECT_EQ(err, "refused");
    EXPECT_EQ(receiver.written, "G90\n");
    EXPECT_EQ(receiver.ends, 0);
    EXPECT_EQ(results, (std::vector<int>{1, -1, -1}));
}

TEST(ReceiveLines, AGeneratorGoneBeforeTheEndIsAFailure) {
    const std::string name = channel_pipe_name();
    PipeHandle server = create_thread_pipe(name.c_str(), PIPE_BUFFER_SIZE, PIPE_BUFFER_SIZE);
    std::thread generator(
        [client = open_thread_pipe(name.c_str())]() mutable { send_line(client, "G90\n"); });
    RecordingReceiver receiver;
    std::string err;
    EXPECT_FALSE(receive_lines(server, receiver, receiver, &err));
    generator.join();
    EXPECT_EQ(err, "The generator stopped before the end of the G-code.");
    EXPECT_EQ(receiver.ends, 0);
}

}  // namespace
