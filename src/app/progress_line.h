#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/main_flow.h"

// The text of the progress line after `lines` of `total` lines in `elapsed_ms`:
// a bar, the percentage, the lines, the elapsed time and an estimate of the
// time left (none before the first second), ASCII.
std::string progress_text(uint64_t lines, uint64_t total, uint64_t elapsed_ms);

// One progress line on a terminal's `stream`, redrawn in place at most 10
// times a second, cleared at the end.
class ProgressLine : public ProgressView {
public:
    explicit ProgressLine(std::FILE* stream) : stream_(stream) {}
    void started() override;
    void line_received(uint64_t number, const char* shown) override;
    void end_received() override;

private:
    // Milliseconds since started().
    uint64_t elapsed_ms() const;
    void draw(const std::string& text);

    std::FILE* stream_;
    int64_t start_ns_ = 0;
    uint64_t next_draw_ms_ = 0;
    size_t drawn_length_ = 0;
};
