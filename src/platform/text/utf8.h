#pragma once

// True when `c` continues a UTF-8 character rather than starting one: a cut
// before it would split the character.
inline bool utf8_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
