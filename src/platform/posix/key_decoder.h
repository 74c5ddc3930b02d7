#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A string a terminal sends for one of its keys, with the key's virtual-key code.
struct TerminalKeyString {
    std::string sequence;
    uint16_t key = 0;
};

// Splits the bytes a terminal sends into keys and gives the virtual-key code of
// each. A key gets a code of its own only when its bytes are exactly that key:
// a digit, "-", ".", ",", Enter, Backspace, Delete, Ctrl+C's byte, a letter,
// Space, or a keypad key in application mode. Every other key gives vk::OTHER
// once, however many bytes it took: an escape sequence (ECMA-48 CSI or SS3,
// parameters and intermediates included, so modified keys too), ESC with a
// character or sequence after it (Alt), the linux console's ESC [ [ and a
// letter, a UTF-8 character. A lone ESC is Escape (vk::ESCAPE). Bytes are taken
// in any pieces; knows nothing of terminals beyond the strings it is given.
class KeyDecoder {
public:
    // `terminal_keys`: the terminal's own strings for keys with codes of their
    // own, each one key as split here (a sequence, ESC and a character, or a
    // character). The application keypad's codes take precedence over them.
    explicit KeyDecoder(std::vector<TerminalKeyString> terminal_keys = {});

    // Takes the next input bytes and appends the code of every key they
    // complete to `keys`; bytes of an unfinished key are kept for later.
    void feed(const char* bytes, size_t length, std::vector<uint16_t>& keys);
    // True while the bytes taken end in the middle of a key (or with an ESC
    // that may start one).
    bool pending() const { return !pending_.empty(); }
    // Ends the pending key, if any, and appends its code: to be called when no
    // more bytes came within the escape delay.
    void finish(std::vector<uint16_t>& keys);
    // Drops the bytes of an unfinished key.
    void clear() { pending_.clear(); }

private:
    uint16_t key_of(std::string_view key) const;

    std::vector<TerminalKeyString> terminal_keys_;
    std::string pending_;
};
