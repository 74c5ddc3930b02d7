#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "channel/thread_pipe.h"
#include "gcode/bed_centre.h"
#include "gcode/entry_texts.h"
#include "gcode/line_sink.h"

// The line channel: the generator sends one line at a time and waits for one
// acknowledgement byte before the next; after the last line, the end marker.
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

// Sends the generator's lines on the channel, one line in flight at a time: a
// line is written and the call returns, and its acknowledgement is awaited when
// the next line (or the end marker) is sent, so that the generator formats the
// next line while the last one travels. Once the channel is broken, further
// lines are dropped at once.
class ChannelSink : public LineSink {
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

// Where the main thread puts what it receives: the file and the screen.
class LineReceiver {
public:
    virtual ~LineReceiver() = default;
    // Bytes of a line as they come (a line longer than one read comes in
    // several pieces); false, with `err` filled, stops the receiving.
    virtual bool write(const char* bytes, size_t length, std::string* err) = 0;
    // A whole line has come and been acknowledged: its number, from 1, and the
    // LINE_READ_SIZE characters that show it (its first read, the line feed
    // made a space, spaces after its end).
    virtual void line_received(uint64_t number, const char* shown) = 0;
    // The end marker has come; called before it is acknowledged.
    virtual void end_received() = 0;
};

// The main thread's side of the channel: reads one line per read until the end
// marker, gives each to `receiver` and acknowledges it, then acknowledges the
// end marker. On failure (the channel broken, the receiver refusing) fills
// `err` and returns false.
bool receive_lines(PipeHandle& server, LineReceiver& receiver, std::string* err);

// What the generator thread needs: its own copy of the entry texts, where the
// bed's centre is and the channel's name.
struct GeneratorJob {
    EntryTexts texts;
    BedCentre centre;
    std::string pipe_name = PIPE_NAME;
};

// The generator thread: builds the paths, opens the channel, sends the whole
// object and the end marker. Returns 0, or -1 when the channel cannot be opened.
int generator_main(GeneratorJob& job);
