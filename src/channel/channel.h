#pragma once

#include <cstddef>
#include <string>

#include "gcode/entry_texts.h"
#include "gcode/line_sink.h"
#include "channel/thread_pipe.h"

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

// Sends the generator's lines on the channel; once the channel is broken,
// further lines are dropped at once.
class ChannelSink : public LineSink {
public:
    explicit ChannelSink(PipeHandle& channel) : channel_(channel) {}
    void send_line(const char* text, size_t length) override;
    bool broken() const { return broken_; }

private:
    PipeHandle& channel_;
    bool broken_ = false;
};

// What the generator thread needs: its own copy of the entry texts and the channel's name.
struct GeneratorJob {
    EntryTexts texts;
    std::string pipe_name = PIPE_NAME;
};

// The generator thread: builds the paths, opens the channel, sends the whole
// object and the end marker. Returns 0, or -1 when the channel cannot be opened.
int generator_main(GeneratorJob& job);
