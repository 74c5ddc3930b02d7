#pragma once

// What the key decoder's tests share: a terminal type's key strings, the
// decoder fed whole, in two pieces or byte by byte, and the keys it found.

#include "platform/terminal/linux/key_decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/terminal/keys.h"
#include "platform/terminal/linux/terminfo_keys.h"

// After the project's own headers: term.h defines many short macro names.
#include <curses.h>
#include <term.h>

// How a test shows what the decoder found.
inline void PrintTo(const DecodedInput& in, std::ostream* out) {
    *out << "{kind " << static_cast<int>(in.kind) << ", key " << in.key << ", character "
         << static_cast<int>(in.character) << ", control " << static_cast<int>(in.control)
         << ", code " << in.code << "}";
}

namespace key_decoding {

using Keys = std::vector<uint16_t>;

constexpr uint16_t OTHER = vk::OTHER;

// The key strings of terminal type `name`, from its terminfo description.
inline std::vector<TerminalKeyString> key_strings_of(const char* name) {
    int error = 0;
    if (setupterm(name, STDOUT_FILENO, &error) != OK) {
        ADD_FAILURE() << "no terminfo description for " << name << " (package ncurses-base)";
        return {};
    }
    std::vector<TerminalKeyString> strings = terminfo_key_strings();
    del_curterm(cur_term);
    return strings;
}

using Inputs = std::vector<DecodedInput>;

// The codes of the keys whose releases the terminal does not report; anything
// else the decoder finds shows as 0, which no key has.
inline Keys key_codes(const Inputs& inputs) {
    Keys keys;
    for (const DecodedInput& input : inputs) {
        keys.push_back(input.kind == DecodedInput::Kind::KEY ? input.key : 0);
    }
    return keys;
}

// Feeds `bytes` in two pieces cut at `cut`; the bytes end no key midway.
inline Inputs decode_inputs(const std::vector<TerminalKeyString>& strings, const std::string& bytes,
                            size_t cut) {
    KeyDecoder decoder(strings);
    Inputs inputs;
    decoder.feed(bytes.data(), cut, inputs);
    decoder.feed(bytes.data() + cut, bytes.size() - cut, inputs);
    EXPECT_FALSE(decoder.pending()) << "cut at " << cut;
    return inputs;
}

// Feeds `bytes` one at a time.
inline Inputs decode_inputs_bytewise(const std::vector<TerminalKeyString>& strings,
                                     const std::string& bytes) {
    KeyDecoder decoder(strings);
    Inputs inputs;
    for (char b : bytes) decoder.feed(&b, 1, inputs);
    EXPECT_FALSE(decoder.pending());
    return inputs;
}

inline Keys decode(const std::vector<TerminalKeyString>& strings, const std::string& bytes,
                   size_t cut) {
    return key_codes(decode_inputs(strings, bytes, cut));
}

inline Keys decode_bytewise(const std::vector<TerminalKeyString>& strings,
                            const std::string& bytes) {
    return key_codes(decode_inputs_bytewise(strings, bytes));
}

// Feeds `bytes` to `decoder` and appends the codes of its keys to `keys`.
inline void feed(KeyDecoder& decoder, const std::string& bytes, Keys& keys) {
    Inputs inputs;
    decoder.feed(bytes.data(), bytes.size(), inputs);
    const Keys codes = key_codes(inputs);
    keys.insert(keys.end(), codes.begin(), codes.end());
}
// The terminal types every table runs on.
class KeysOnTerminal : public testing::TestWithParam<const char*> {};

}  // namespace key_decoding
