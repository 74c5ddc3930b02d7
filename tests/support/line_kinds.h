#pragma once

#include <string>
#include <vector>

#include "gcode/line_sink.h"

// The format a G-code line was written with, named after its fixed parts.
std::string line_kind(const std::string& line);

// Keeps every line sent.
class CollectingSink : public LineSink {
public:
    void send_line(const char* text, size_t length) override { lines.emplace_back(text, length); }
    std::vector<std::string> lines;
};
