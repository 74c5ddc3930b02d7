#pragma once

#include <map>
#include <string>
#include <vector>

#include "line_sink.h"

// The format a G-code line was written with, named after its fixed parts.
std::string line_kind(const std::string& line);

// Keeps every line sent.
class CollectingSink : public LineSink {
public:
    void send_line(const char* text, size_t length) override { lines.emplace_back(text, length); }
    std::vector<std::string> lines;
};

// Counts the lines sent, by kind.
class KindCountingSink : public LineSink {
public:
    void send_line(const char* text, size_t length) override;
    long total = 0;
    std::map<std::string, long> by_kind;
};

// Counts the lines sent and nothing else.
class CountingSink : public LineSink {
public:
    void send_line(const char*, size_t) override { ++total; }
    long total = 0;
};
