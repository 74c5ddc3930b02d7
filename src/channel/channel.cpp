#include "channel/channel.h"

#include <cstring>
#include <ctime>

#include "gcode/emitter.h"
#include "gcode/path_set.h"
#include "gcode/print_program.h"
#include "platform/terminal/terminal_text.h"
#include "platform/text/messages.h"

int send_line(PipeHandle& channel, const char* text, size_t length) {
    if (channel.write(text, length) < 0) return -1;
    char reply[2] = {0, 0};
    // The read waits until a byte comes; it fails only once the other end is gone.
    if (channel.read(reply, 1) != 1) return -1;
    return reply[0] == ACK_BYTE ? 1 : -1;
}

int send_line(PipeHandle& channel, const char* text) {
    return send_line(channel, text, std::strlen(text));
}

bool ChannelSink::await_acknowledgement() {
    if (!in_flight_) return !broken_;
    in_flight_ = false;
    char reply = 0;
    // The read waits until a byte comes; it fails only once the other end is gone.
    if (channel_.read(&reply, 1) != 1 && channel_.broken()) broken_ = true;
    return !broken_;
}

void ChannelSink::send_line(const char* text, size_t length) {
    if (!await_acknowledgement()) return;
    if (channel_.write(text, length) < 0) {
        if (channel_.broken()) broken_ = true;
        return;
    }
    in_flight_ = true;
}

int ChannelSink::send_end() {
    if (!await_acknowledgement()) return -1;
    return ::send_line(channel_, END_MARKER);
}

bool receive_lines(PipeHandle& server, LineReceiver& receiver, std::string* err) {
    char receive_buffer[LINE_READ_SIZE + 1] = {};
    char line_start[LINE_READ_SIZE];  // what shows a line longer than one read
    bool inside_line = false;
    uint64_t lines_received = 0;
    for (;;) {
        std::memset(receive_buffer, ' ', LINE_READ_SIZE);
        const long n = server.read(receive_buffer, LINE_READ_SIZE);
        if (n <= 0) {
            *err = terminal_text(tr("The generator stopped before the end of the G-code."));
            return false;
        }
        if (!inside_line && std::memcmp(receive_buffer, END_MARKER, END_MARKER_LENGTH) == 0) break;
        // A line longer than one read comes in several reads: it is written as it
        // comes, but counted, acknowledged and shown once, when its end arrives.
        const bool line_complete = receive_buffer[n - 1] == '\n';
        if (!receiver.write(receive_buffer, static_cast<size_t>(n), err)) return false;
        if (!line_complete) {
            if (!inside_line) std::memcpy(line_start, receive_buffer, LINE_READ_SIZE);
            inside_line = true;
            continue;
        }
        ++lines_received;
        // Only the count, the file and the acknowledgement hold the generator up:
        // it formats its next line while this one is shown.
        server.write(&ACK_BYTE, 1);
        receive_buffer[n - 1] = ' ';
        receiver.line_received(lines_received, inside_line ? line_start : receive_buffer);
        inside_line = false;
    }
    receiver.end_received();
    server.write(&ACK_BYTE, 1);
    return true;
}

int generator_main(GeneratorJob& job) {
    VisorPathSet paths;
    build_path_set(paths);
    PipeHandle channel;
    ChannelSink sink(channel);
    GcodeEmitter emitter(job.texts, sink, job.centre);
    channel = open_thread_pipe(job.pipe_name.c_str());
    if (!channel.valid()) return -1;
    write_object(emitter, paths, std::time(nullptr));
    sink.send_end();
    channel.close();
    return 0;
}
