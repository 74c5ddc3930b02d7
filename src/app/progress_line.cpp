#include "app/progress_line.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "gcode/print_program.h"
#include "platform/process/process.h"
#include "platform/text/messages.h"

namespace {

constexpr int BAR_WIDTH = 30;
constexpr uint64_t REDRAW_MS = 100;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string duration_text(uint64_t seconds) {
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%u:%02u:%02u", static_cast<unsigned>(seconds / 3600),
                      static_cast<unsigned>(seconds / 60 % 60),
                      static_cast<unsigned>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(seconds / 60),
                      static_cast<unsigned>(seconds % 60));
    }
    return text;
}

}  // namespace

std::string progress_text(uint64_t lines, uint64_t total, uint64_t elapsed_ms) {
    if (lines > total) lines = total;
    const int percent = total == 0 ? 100 : static_cast<int>(lines * 100 / total);
    const int filled = total == 0 ? BAR_WIDTH : static_cast<int>(lines * BAR_WIDTH / total);
    std::string text(1, '[');
    text.append(filled, '#').append(BAR_WIDTH - filled, '-').append(1, ']');
    char percent_text[16];
    std::snprintf(percent_text, sizeof percent_text, " %3d %% ", percent);
    text.append(percent_text)
        .append(fill(tr("{1}/{2} lines"), {std::to_string(lines), std::to_string(total)}))
        .append(", ")
        .append(duration_text(elapsed_ms / 1000));
    if (elapsed_ms >= 1000 && lines > 0) {
        const uint64_t left_ms =
            static_cast<uint64_t>(static_cast<double>(elapsed_ms) * (total - lines) / lines);
        text.append(", ").append(fill(tr("~{1} left"), {duration_text((left_ms + 999) / 1000)}));
    }
    return text;
}

std::string fit_progress_text(const std::string& text, int columns) {
    // The last column stays free: a character there leaves some terminals
    // about to wrap, and the next "\r" would go to the line below.
    if (columns <= 0 || text.size() < static_cast<size_t>(columns)) return text;
    const size_t room = static_cast<size_t>(columns - 1);
    const size_t bar_end = text[0] == '[' ? text.find(']') : std::string::npos;
    const size_t rest = bar_end == std::string::npos ? 0 : text.find_first_not_of(' ', bar_end + 1);
    return rest == std::string::npos ? std::string() : text.substr(rest, room);
}

ProgressLine::ProgressLine(std::FILE* stream, Termination& termination)
    : stream_(stream), fd_(fileno(stream)) {
    registration_ = termination.add(clear_on_termination, this);
}

void ProgressLine::clear_on_termination(void* context) {
    auto* line = static_cast<ProgressLine*>(context);
    write_at_once(line->fd_, line->clearing_, line->clearing_length_.load());
}

void ProgressLine::started() {
    start_ns_ = now_ns();
    draw(progress_text(0, EXPECTED_LINES - 1, 0));
    next_draw_ms_ = REDRAW_MS;
}

void ProgressLine::line_received(uint64_t number, const char*) {
    // One clock reading per thousand lines is enough for ten redraws a second.
    if (number % 1000 != 0) return;
    const uint64_t elapsed = elapsed_ms();
    if (elapsed < next_draw_ms_) return;
    draw(progress_text(number, EXPECTED_LINES - 1, elapsed));
    next_draw_ms_ = elapsed + REDRAW_MS;
}

void ProgressLine::end_received() {
    draw("");
}

uint64_t ProgressLine::elapsed_ms() const {
    return static_cast<uint64_t>((now_ns() - start_ns_) / 1000000);
}

void ProgressLine::draw(const std::string& full_text) {
    if (full_text.empty() && drawn_length_ == 0) return;
    const int columns = terminal_columns(stream_);
    const std::string text = fit_progress_text(full_text, columns);
    // Spaces over what is left of the old text, as far as the terminal's width allows.
    size_t blank = drawn_length_ > text.size() ? drawn_length_ - text.size() : 0;
    size_t cleared = std::max(drawn_length_, text.size());
    if (columns > 0) {
        const size_t room = static_cast<size_t>(columns - 1);
        blank = text.size() >= room ? 0 : std::min(blank, room - text.size());
        cleared = std::min(cleared, room);
    }
    // A termination while this is written clears the longer of the two lines.
    cleared = std::min(cleared, MOST_CLEARED);
    clearing_length_.store(0);
    clearing_[0] = '\r';
    std::memset(clearing_ + 1, ' ', cleared);
    clearing_[cleared + 1] = '\r';
    clearing_length_.store(cleared == 0 ? 0 : cleared + 2);

    // The cursor stays at the line's start: what the terminal echoes (^C) goes
    // over the line, which the clearing then wipes, and never wraps.
    std::string line(1, '\r');
    line += text;
    line.append(blank, ' ');
    line += '\r';
    std::fputs(line.c_str(), stream_);
    std::fflush(stream_);
    drawn_length_ = text.size();
    if (text.empty()) clearing_length_.store(0);
}
