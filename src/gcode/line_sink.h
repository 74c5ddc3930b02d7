#pragma once

#include <cstddef>

// Where the generator sends its lines, one call per line, the line feed included.
class LineSink {
public:
    virtual ~LineSink() = default;
    // Takes one complete line of `length` bytes; the text is not zero-terminated.
    virtual void send_line(const char* text, size_t length) = 0;
};
