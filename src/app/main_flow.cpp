#include "app/main_flow.h"

#include <cstring>
#include <memory>
#include <string>

#include "app/print_summary.h"
#include "console/layout.h"
#include "console/number_field.h"
#include "console/screen.h"
#include "gcode/file_size.h"
#include "platform/console.h"
#include "platform/output_file.h"
#include "platform/terminal_text.h"
#include "platform/thread.h"

namespace {

const char CONSOLE_TITLE[] = "Tolvarinecraft | Norva";
const char COMPLETION_TEXT[] = "Fichier cr\xE9\xE9:     zadudo0.g (dans r\xE9pertoire courant)";
constexpr int CONNECT_POLL_MS = 20;

// Asks the three values in order; false as soon as one is refused or aborted.
bool ask_entries(Console& console, EntryTexts& texts) {
    for (const EntryField& field : ENTRY_FIELDS) {
        console.move_cursor(LABEL_COLUMN, field.row);
        console.write(field.prompt.data(), static_cast<int>(field.prompt.size()));
        console.flush_input();
        if (read_number_field(console, field, texts.*field.text) < 0) return false;
    }
    return true;
}

// Runs the entry screen, from a cleared screen each time, until all three values
// are accepted; false when input has ended.
bool run_screen_cycle(Console& console, EntryTexts& texts) {
    for (;;) {
        console.clear_screen();
        console.set_cursor_visible(false);
        draw_title_block(console);
        if (ask_entries(console, texts)) return true;
        if (console.input_ended()) return false;
    }
}

FlowResult failure(const std::string& message) {
    return {1, message + "\n", {}, {}, {}};
}

// The received lines go into the file, the progress bar and the echo row.
class FileAndScreen : public LineReceiver {
public:
    FileAndScreen(Console& console, OutputFile& file) : console_(console), file_(file) {
        progress_init(bar_);
    }
    bool write(const char* bytes, size_t length, std::string* err) override {
        return file_.write(bytes, length, err);
    }
    void line_received(uint64_t number, const char* shown) override {
        progress_line(bar_, console_, number);
        console_.move_cursor(ECHO_COLUMN, ECHO_ROW);
        console_.write(shown, static_cast<int>(LINE_READ_SIZE));
    }
    void end_received() override { progress_close(bar_, console_); }

private:
    Console& console_;
    OutputFile& file_;
    ProgressBar bar_;
};

}  // namespace

std::string no_console_message(const ConsoleRefusal& refusal) {
    return "GetStdHandle error: " + refusal.cause + "\n";
}

std::string result_text(const FlowResult& result) {
    std::string text = result.message;
    if (!result.written_path.empty())
        text += terminal_text(WRITTEN_LABEL) + result.written_path + "\n";
    for (const std::string& note : result.notes) text += note + "\n";
    for (const std::string& line : result.summary) text += terminal_text(line) + "\n";
    return text;
}

FlowResult run_main_flow(Console& console, Termination& termination, const FlowSettings& settings) {
    console.set_title(CONSOLE_TITLE);
    std::string err;
    // A folder that is gone is said before the operator types anything.
    if (!OutputFile::check_folder(settings.output_path, &err)) return failure(err);
    auto job = std::make_shared<GeneratorJob>();
    if (!run_screen_cycle(console, job->texts)) return failure("Standard input closed.");
    job->pipe_name = settings.pipe_name;

    OutputFile file(termination);
    if (!file.create(settings.output_path, object_file_size_bound(job->texts), &err)) {
        return failure(err);
    }
    PipeHandle server =
        create_thread_pipe(settings.pipe_name.c_str(), PIPE_BUFFER_SIZE, PIPE_BUFFER_SIZE);
    if (!server.valid()) return failure("Cannot create named pipe.");
    Thread thread;
    if (!thread.start([job, generator = settings.generator] { generator(*job); })) {
        return failure("Cannot create thread.");
    }
    while (!server.connect(CONNECT_POLL_MS)) {
        if (thread.finished()) return failure("Cannot open pipe.");
    }

    FileAndScreen file_and_screen(console, file);
    console.flush_input();
    if (!receive_lines(server, file_and_screen, &err) || !file.commit(&err)) return failure(err);

    console.set_attribute(TEXT_ATTRIBUTE);
    console.move_cursor(LABEL_COLUMN, COMPLETION_ROW);
    console.write(COMPLETION_TEXT, static_cast<int>(sizeof COMPLETION_TEXT - 1));
    const auto summary = print_summary_lines(job->texts.speed_text);
    for (int i = 0; i < SUMMARY_LINES; ++i) {
        console.move_cursor(LABEL_COLUMN, SUMMARY_ROW + i);
        console.write(summary[i].data(), static_cast<int>(summary[i].size()));
    }
    server.close();
    FlowResult result{0, "", file.absolute_path(), {summary.begin(), summary.end()}, file.notes()};
    // The file is in place: from here an interrupt ends the wait as a key does.
    termination.complete_on_termination(result_text(result));
    console.wait_for_key();
    return result;
}
