#include "app/progress_line.h"

#include <chrono>

#include "gcode/print_program.h"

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
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, " %3d %% %llu/%llu lines, ", percent,
                  static_cast<unsigned long long>(lines), static_cast<unsigned long long>(total));
    text.append(numbers).append(duration_text(elapsed_ms / 1000));
    if (elapsed_ms >= 1000 && lines > 0) {
        const uint64_t left_ms =
            static_cast<uint64_t>(static_cast<double>(elapsed_ms) * (total - lines) / lines);
        text.append(", ~").append(duration_text((left_ms + 999) / 1000)).append(" left");
    }
    return text;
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

void ProgressLine::draw(const std::string& text) {
    // Back to the line's start, the new text, spaces over what is left of the old one.
    std::string line(1, '\r');
    line += text;
    if (drawn_length_ > text.size()) line += std::string(drawn_length_ - text.size(), ' ');
    if (text.empty()) line += "\r";
    std::fputs(line.c_str(), stream_);
    std::fflush(stream_);
    drawn_length_ = text.size();
}
