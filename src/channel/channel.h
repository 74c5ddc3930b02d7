#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "channel/thread_pipe.h"

// The line channel: the generator sends one line at a time and waits for one
// acknowledgement byte before the next; after the last line, the end marker.
// It carries lines and bytes; what the lines say is the producer's.
constexpr char PIPE_NAME[] = "\\\\.\\pipe\\pipe_visor";
constexpr char END_MARKER[] = "-EOT-";
constexpr size_t END_MARKER_LENGTH = sizeof END_MARKER - 1;
constexpr char ACK_BYTE = '-';
constexpr size_t LINE_READ_SIZE = 63;
constexpr size_t PIPE_BUFFER_SIZE = 255;

// Writes `length` bytes and waits for one byte back. Returns 1 when it is
// ACK_BYTE, -1 for any other byte or when the channel is broken.
int send_line(PipeHandle& channel, const char* text, size_t length);
// The same for a zero-terminated text.
int send_line(PipeHandle& channel, const char* text);

// A way to send lines: all that what produces the lines knows of the channel.
class LineSender {
public:
    virtual ~LineSender() = default;
    // Sends one complete line of `length` bytes, its line feed included; the
    // text is not zero-terminated.
    virtual void send_line(const char* text, size_t length) = 0;
};

// Sends lines on the channel, one line in flight at a time: a line is written
// and the call returns, and its acknowledgement is awaited when the next line
// (or the end marker) is sent, so that the producer makes the next line while
// the last one travels. Once the channel is broken, further lines are dropped
// at once.
class ChannelSink final : public LineSender {
public:
    explicit ChannelSink(PipeHandle& channel) : channel_(channel) {}
    void send_line(const char* text, size_t length) override;
    // Sends the end marker once the last line is acknowledged, and waits for
    // the final acknowledgement. Returns 1 when it is ACK_BYTE, otherwise -1.
    int send_end();
    bool broken() const { return broken_; }

private:
    // Waits for the acknowledgement of the line in flight, if any; false once
    // the channel is broken.
    bool await_acknowledgement();

    PipeHandle& channel_;
    bool in_flight_ = false;
    bool broken_ = false;
};

// The generator thread's frame: opens the client end of the channel
// `pipe_name`, lets `produce` send its lines through a ChannelSink, then sends
// the end marker and closes the end. Returns 0, or -1 when the channel cannot
// be opened (then `produce` is not called).
int send_lines(const char* pipe_name, const std::function<void(LineSender&)>& produce);

// Where the received bytes go: the file, or standard output.
class ByteWriter {
public:
    virtual ~ByteWriter() = default;
    // Bytes of a line as they come (a line longer than one read comes in
    // several pieces); false, with `err` filled, stops the receiving.
    virtual bool write(const char* bytes, size_t length, std::string* err) = 0;
};

// What shows the lines as they come.
class LineView {
public:
    virtual ~LineView() = default;
    // A whole line has come and been acknowledged: its number, from 1, and the
    // LINE_READ_SIZE characters that show it (its first read, the line feed
    // made a space, spaces after its end).
    virtual void line_received(uint64_t number, const char* shown) = 0;
    // The end marker has come; called before it is acknowledged.
    virtual void end_received() = 0;
};

// The main thread's side of the channel: reads one line per read until the end
// marker, gives its bytes to `writer`, acknowledges it and shows it on `view`,
// then acknowledges the end marker. On failure (the channel broken, the writer
// refusing) fills `err` and returns false.
bool receive_lines(PipeHandle& server, ByteWriter& writer, LineView& view, std::string* err);
