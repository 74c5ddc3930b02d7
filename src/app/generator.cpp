/*
 * Wraps the channel's sender in a LineSink, so that the emitter writes each line of the object
 * straight onto the channel, once the path set is built before the channel opens.
 */
#include "app/generator.h"

#include <cstddef>
#include <ctime>

#include "gcode/emitter.h"
#include "gcode/line_sink.h"
#include "gcode/path_set.h"
#include "gcode/print_program.h"

namespace {

// The print program's lines onto the channel's way of sending them.
class SenderSink final : public LineSink {
public:
    explicit SenderSink(LineSender& sender) : sender_(sender) {}
    void send_line(const char* text, size_t length) override { sender_.send_line(text, length); }

private:
    LineSender& sender_;
};

}  // namespace

int generator_main(GeneratorJob& job) {
    VisorPathSet paths;
    build_path_set(paths);
    // send_lines' result is the thread's exit code: 0, or -1 when the channel cannot be opened.
    return send_lines(job.pipe_name.c_str(), [&job, &paths](LineSender& sender) {
        SenderSink sink(sender);
        GcodeEmitter emitter(job.texts, sink, job.centre);
        write_object(emitter, paths, std::time(nullptr));
    });
}
