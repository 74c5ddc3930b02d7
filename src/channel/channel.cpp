#include "channel/channel.h"

#include <cstring>
#include <ctime>

#include "gcode/emitter.h"
#include "gcode/path_set.h"
#include "gcode/print_program.h"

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

void ChannelSink::send_line(const char* text, size_t length) {
    if (broken_) return;
    if (::send_line(channel_, text, length) < 0 && channel_.broken()) broken_ = true;
}

int generator_main(GeneratorJob& job) {
    VisorPathSet paths;
    build_path_set(paths);
    PipeHandle channel;
    ChannelSink sink(channel);
    GcodeEmitter emitter(job.texts, sink);
    channel = open_thread_pipe(job.pipe_name.c_str());
    if (!channel.valid()) return -1;
    write_object(emitter, paths, std::time(nullptr));
    send_line(channel, END_MARKER);
    channel.close();
    return 0;
}
