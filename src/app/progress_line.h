#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/main_flow.h"
#include "platform/process/termination.h"

// The text of the progress line after `lines` of `total` lines in `elapsed_ms`:
// a bar, the percentage, the lines, the elapsed time and an estimate of the
// time left (none before the first second), ASCII.
std::string progress_text(uint64_t lines, uint64_t total, uint64_t elapsed_ms);

// `text` as it fits in a terminal `columns` wide without wrapping (0: any
// width): whole, else without its bar, cut at the end where it must be.
std::string fit_progress_text(const std::string& text, int columns);

// One progress line on a terminal's `stream`, redrawn in place at most 10
// times a second to the terminal's width at that moment, cleared at the end
// (clear) and when a termination ends the run.
class ProgressLine : public ProgressView {
public:
    ProgressLine(std::FILE* stream, Termination& termination);
    void started() override;
    void line_received(uint64_t number, const char* shown) override;
    void end_received() override;
    // Clears the line, if shown.
    void clear() { draw(""); }

private:
    static constexpr size_t MOST_CLEARED = 512;  // columns the termination's clearing covers

    // Milliseconds since started().
    uint64_t elapsed_ms() const;
    void draw(const std::string& text);
    static void clear_on_termination(void* context);

    std::FILE* stream_;
    const int fd_;
    int64_t start_ns_ = 0;
    uint64_t next_draw_ms_ = 0;
    size_t drawn_length_ = 0;
    // What a termination writes: back to the line's start, spaces over the
    // longest line that may be on the terminal, back again. A signal handler
    // reads it: fixed storage, the length stored last.
    char clearing_[MOST_CLEARED + 2] = {};
    std::atomic<size_t> clearing_length_{0};
    Termination::Registration registration_;
};
