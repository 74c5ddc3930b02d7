#include "app/main_flow.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "app/print_summary.h"
#include "app/tool_files.h"
#include "console/layout.h"
#include "console/number_field.h"
#include "console/screen.h"
#include "gcode/file_size.h"
#include "gcode/print_program.h"
#include "platform/output/output_file.h"
#include "platform/output/output_target.h"
#include "platform/process/process.h"
#include "platform/process/thread.h"
#include "platform/terminal/console.h"
#include "platform/terminal/terminal_text.h"
#include "platform/text/error_text.h"
#include "platform/text/messages.h"

namespace {

const char CONSOLE_TITLE[] = "Tolvarinecraft | Norva";
// After the label that the result line uses too, and the default file's name.
const char COMPLETION_PLACE[] = " (dans r\xE9pertoire courant)";
constexpr int CONNECT_POLL_MS = 20;

// Asks the three values in order; false as soon as one is refused or aborted.
// The keys typed before the screen's first prompt are dropped before it is
// written, since a write may show it at once; from then on every key typed is
// the screen's, and nothing more is dropped: the keys typed after a field's
// Enter are the next field's, however soon they come.
bool ask_entries(Console& console, EntryTexts& texts) {
    console.drop_unread();
    console.flush_input();
    for (const EntryField& field : ENTRY_FIELDS) {
        console.move_cursor(LABEL_COLUMN, field.row);
        console.write(field.prompt.data(), static_cast<int>(field.prompt.size()));
        if (read_number_field(console, field, texts.*field.text) < 0) return false;
    }
    return true;
}

// Runs the entry screen, from a cleared screen each time, until all three values
// are accepted; false when input has ended. The keys typed after a refused or
// aborted value, during the error line above all, are dropped with the screen.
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

// The received lines go to the screen's progress bar and echo row.
class ScreenProgress : public ProgressView {
public:
    explicit ScreenProgress(Console& console) : console_(console) {
        progress_init(bar_, EXPECTED_LINES);
    }
    // Nothing typed before the run is read as the final key.
    void started() override {
        if (!waiting_shown_.empty()) {  // the wait is over: its line goes
            console_.move_cursor(LABEL_COLUMN, COMPLETION_ROW);
            const std::string blank(waiting_shown_.size(), ' ');
            console_.write(blank.data(), static_cast<int>(blank.size()));
        }
        console_.drop_unread();
        console_.flush_input();
    }
    // On the completion line's row, until the run starts; on standard error
    // too where that is not the terminal the screen is on.
    void waiting_for_reader(const std::string& shown_path) override {
        if (!is_terminal(stderr)) ProgressView::waiting_for_reader(shown_path);
        waiting_shown_ = fill(waiting_for_reader_pattern(), {shown_path});
        console_.move_cursor(LABEL_COLUMN, COMPLETION_ROW);
        console_.write(waiting_shown_.data(), static_cast<int>(waiting_shown_.size()));
        console_.sleep_ms(0);  // shown now: the wait draws nothing
    }
    void line_received(uint64_t number, const char* shown) override {
        progress_line(bar_, console_, number);
        console_.move_cursor(ECHO_COLUMN, ECHO_ROW);
        console_.write(shown, static_cast<int>(LINE_READ_SIZE));
    }
    void end_received() override { progress_close(bar_, console_); }

private:
    Console& console_;
    ProgressBar bar_;
    std::string waiting_shown_;
};

// The received bytes into the output file.
class FileWriter final : public ByteWriter {
public:
    explicit FileWriter(OutputFile& file) : file_(file) {}
    bool write(const char* bytes, size_t length, std::string* err) override {
        return file_.write(bytes, length, err);
    }

private:
    OutputFile& file_;
};

// The received bytes into a stream: standard output.
class StreamWriter final : public ByteWriter {
public:
    explicit StreamWriter(std::FILE* stream) : stream_(stream) {}
    bool write(const char* bytes, size_t length, std::string* err) override {
        errno = 0;
        if (std::fwrite(bytes, 1, length, stream_) == length) return true;
        *err = standard_output_failure(errno);
        return false;
    }

private:
    std::FILE* stream_;
};

// Starts the generator thread on `job` and receives its lines into `writer`
// until the end marker, shown on `view`; false with `err` filled when the run
// fails.
bool run_generator(const std::shared_ptr<GeneratorJob>& job, const FlowHooks& hooks,
                   ByteWriter& writer, ProgressView& view, std::string* err) {
    PipeHandle server =
        create_thread_pipe(job->pipe_name.c_str(), PIPE_BUFFER_SIZE, PIPE_BUFFER_SIZE);
    if (!server.valid()) return *err = terminal_text(tr("Cannot create named pipe.")), false;
    Thread thread;
    if (!thread.start([job, generator = hooks.generator] { generator(*job); })) {
        return *err = terminal_text(tr("Cannot create thread.")), false;
    }
    while (!server.connect(CONNECT_POLL_MS)) {
        if (thread.finished()) return *err = terminal_text(tr("Cannot open pipe.")), false;
    }
    view.started();
    return receive_lines(server, writer, view, err);
}

}  // namespace

const char* waiting_for_reader_pattern() {
    return tr(
        "{1} is a FIFO that no program reads yet: waiting for one to read it (Ctrl+C ends "
        "the run).");
}

void ProgressView::waiting_for_reader(const std::string& shown_path) {
    put_terminal_text(message_text(waiting_for_reader_pattern(), {shown_path}) + "\n", stderr);
    std::fflush(stderr);
}

std::string standard_output_failure(int error_number) {
    if (error_number == 0) return message_text(tr("Cannot write to standard output."));
    return message_text(tr("Cannot write to standard output: {1}"),
                        {stream_error_text(error_number)});
}

std::string no_console_message(const ConsoleRefusal& refusal) {
    return "GetStdHandle error: " + refusal.cause + "\n";
}

std::string result_text(const FlowResult& result) {
    std::string text = result.message;
    if (!result.written_path.empty())
        text += terminal_text(WRITTEN_LABEL) + escape_controls(result.written_path) + "\n";
    for (const std::string& note : result.notes) text += note + "\n";
    for (const std::string& line : result.summary) text += line + "\n";
    return text;
}

FlowResult generate_object(const EntryTexts& texts, Termination& termination,
                           const FlowSettings& settings, ProgressView& view,
                           const FlowHooks& hooks) {
    auto job = std::make_shared<GeneratorJob>();
    job->texts = texts;
    job->pipe_name = hooks.pipe_name;
    job->centre = settings.bed_centre;
    std::string err;
    std::vector<std::string> summary;
    for (const std::string& line : print_summary_lines(texts, settings.bed_centre))
        summary.push_back(terminal_text(line));
    if (settings.output_path == STANDARD_OUTPUT_PATH) {
        StreamWriter writer(hooks.stream);
        if (!run_generator(job, hooks, writer, view, &err)) return failure(err);
        errno = 0;
        if (std::fflush(hooks.stream) != 0) return failure(standard_output_failure(errno));
        return {0, "", "", summary, {}};
    }
    OutputFile file(termination, TOOL_OUTPUT);
    file.set_reader_wait([&view](const std::string& shown) { view.waiting_for_reader(shown); });
    if (!file.create(settings.output_path, object_file_size_bound(texts, settings.bed_centre),
                     &err)) {
        return failure(err);
    }
    FileWriter writer(file);
    if (!run_generator(job, hooks, writer, view, &err) || !file.commit(&err)) return failure(err);
    return {0, "", file.absolute_path(), summary, file.notes(), file.shares_standard_output()};
}

FlowResult run_scripted_flow(const EntryTexts& texts, Termination& termination,
                             const FlowSettings& settings, ProgressView& view,
                             const FlowHooks& hooks) {
    std::string err;
    if (settings.output_path != STANDARD_OUTPUT_PATH &&
        !OutputFile::check_folder(settings.output_path, TOOL_OUTPUT, &err)) {
        return failure(err);
    }
    return generate_object(texts, termination, settings, view, hooks);
}

FlowResult run_main_flow(Console& console, Termination& termination, const FlowSettings& settings,
                         const FlowHooks& hooks) {
    console.set_title(CONSOLE_TITLE);
    std::string err;
    // A folder that is gone is said before the operator types anything.
    if (!OutputFile::check_folder(settings.output_path, TOOL_OUTPUT, &err)) return failure(err);
    EntryTexts texts;
    if (!run_screen_cycle(console, texts))
        return failure(terminal_text(tr("Standard input closed.")));

    ScreenProgress progress(console);
    FlowResult result = generate_object(texts, termination, settings, progress, hooks);
    if (result.exit_code != 0) return result;

    console.set_attribute(TEXT_ATTRIBUTE);
    console.move_cursor(LABEL_COLUMN, COMPLETION_ROW);
    const std::string completion =
        std::string(WRITTEN_LABEL) + DEFAULT_OUTPUT_PATH + COMPLETION_PLACE;
    console.write(completion.data(), static_cast<int>(completion.size()));
    // The screen takes ISO 8859-1, as the summary is made.
    const auto summary = print_summary_lines(texts, settings.bed_centre);
    for (int i = 0; i < SCREEN_SUMMARY_LINES; ++i) {
        const std::string& line = summary[i];
        console.move_cursor(LABEL_COLUMN, SUMMARY_ROW + i);
        console.write(line.data(), static_cast<int>(line.size()));
    }
    // The file is in place: from here an interrupt ends the wait as a key does.
    termination.complete_on_termination(result_text(result));
    console.wait_for_key();
    return result;
}
