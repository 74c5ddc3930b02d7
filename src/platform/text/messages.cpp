/*
 * Fills numbered placeholders in message patterns. A translated pattern is first converted to the
 * terminal's encoding and only then filled, so values already in that encoding are inserted
 * untouched.
 */
#include "platform/text/messages.h"

#include "platform/terminal/terminal_text.h"

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    text.reserve(pattern.size() + 64);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Only one digit from 1 to 9 between braces counts, so "{0}", "{10}" or a "{" too near the
        // end is copied as plain text.
        const bool placeholder = pattern[i] == '{' && i + 2 < pattern.size() &&
                                 pattern[i + 1] >= '1' && pattern[i + 1] <= '9' &&
                                 pattern[i + 2] == '}';
        const std::size_t index = placeholder ? static_cast<std::size_t>(pattern[i + 1] - '1') : 0;
        // "{2} of {1}" with values {"a", "b"} gives "b of a". "{3}" with only two values stays in
        // the text as written.
        if (placeholder && index < values.size()) {
            text += values.begin()[index];
            i += 2;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

std::string message_text(const char* pattern, std::initializer_list<std::string_view> values) {
    return fill(terminal_text(pattern), values);
}
