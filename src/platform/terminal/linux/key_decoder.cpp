#include "platform/terminal/linux/key_decoder.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/terminal/keys.h"
#include "platform/terminal/linux/terminal_keys.h"

namespace {

constexpr uint32_t BEL = 0x07;
constexpr uint32_t CAN = 0x18;
constexpr uint32_t SUB = 0x1A;
constexpr uint32_t ESC = 0x1B;
// A byte, or bytes, that make no character: a broken UTF-8 sequence, a byte
// that cannot start one.
constexpr uint32_t NOT_A_CHARACTER = 0xFFFFFFFF;
// The key text kept is never shorter than the linux console's ESC [ [ and a
// letter, nor than an X10 report's CSI M.
constexpr size_t SHORTEST_KEY_KEPT = 4;
constexpr int MOUSE_REPORT_BYTES = 3;

struct FixedKey {
    std::string_view sequence;
    uint16_t key;
};

// The keypad in application mode, as DEC terminals and their emulators send
// it. Some terminal descriptions name one of these as the keypad's centre key
// (xterm's \EOu, vt100's \EOr), but they are the digits the keys show.
constexpr FixedKey KEYPAD[] = {
    {"\033Op", vk::NUMPAD_0},     {"\033Oq", vk::NUMPAD_0 + 1}, {"\033Or", vk::NUMPAD_0 + 2},
    {"\033Os", vk::NUMPAD_0 + 3}, {"\033Ot", vk::NUMPAD_0 + 4}, {"\033Ou", vk::NUMPAD_0 + 5},
    {"\033Ov", vk::NUMPAD_0 + 6}, {"\033Ow", vk::NUMPAD_0 + 7}, {"\033Ox", vk::NUMPAD_0 + 8},
    {"\033Oy", vk::NUMPAD_0 + 9}, {"\033Om", vk::SUBTRACT},     {"\033On", vk::DECIMAL},
    {"\033Ol", vk::DECIMAL},      {"\033OM", vk::RETURN},       {"\033Oj", vk::MULTIPLY},
    {"\033Ok", vk::ADD},          {"\033Oo", vk::DIVIDE}};

// Keys that nearly every terminal sends alike, for descriptions that leave
// them out: Delete, and the keypad's 5 without NumLock (Clear) as xterm sends
// it with normal and with application cursor keys, and as the linux console does.
constexpr FixedKey COMMON[] = {{"\033[3~", vk::DELETE_KEY},
                               {"\033[E", vk::CLEAR},
                               {"\033OE", vk::CLEAR},
                               {"\033[G", vk::CLEAR}};

bool is_parameter_or_intermediate(uint32_t unit) {
    return unit >= 0x20 && unit <= 0x3F;
}

bool is_final(uint32_t unit) {
    return unit >= 0x40 && unit <= 0x7E;
}

bool is_c1(uint32_t unit) {
    return unit >= 0x80 && unit <= 0x9F;
}

// The characters that, after ESC, open a control string: DCS, SOS, OSC, PM, APC.
bool opens_string(uint32_t unit) {
    return unit == 'P' || unit == 'X' || unit == ']' || unit == '^' || unit == '_';
}

// A terminal's key string with a C1 control at its start (xterm-8bit's CSI
// and SS3, as a byte or in UTF-8) written in its ESC form, as keys are matched.
std::string esc_form(std::string s) {
    if (s.empty()) return s;
    const auto first = static_cast<unsigned char>(s[0]);
    if (is_c1(first)) return std::string{'\033', static_cast<char>(first - 0x40)} + s.substr(1);
    if (first == 0xC2 && s.size() > 1 && is_c1(static_cast<unsigned char>(s[1]))) {
        return std::string{'\033', static_cast<char>(static_cast<unsigned char>(s[1]) - 0x40)} +
               s.substr(2);
    }
    return s;
}

DecodedInput legacy_key(uint16_t key) {
    return {DecodedInput::Kind::KEY, key};
}

constexpr uint32_t LARGEST_NUMBER = 0xFFFFF;  // above any key number, flags or parameter used

}  // namespace

KeyDecoder::KeyDecoder(std::vector<TerminalKeyString> terminal_keys)
    : terminal_keys_(std::move(terminal_keys)), longest_key_(SHORTEST_KEY_KEPT) {
    for (TerminalKeyString& k : terminal_keys_) {
        k.sequence = esc_form(std::move(k.sequence));
        longest_key_ = std::max(longest_key_, k.sequence.size());
    }
    for (const FixedKey& k : KEYPAD) longest_key_ = std::max(longest_key_, k.sequence.size());
    for (const FixedKey& k : COMMON) longest_key_ = std::max(longest_key_, k.sequence.size());
}

void KeyDecoder::feed(const char* bytes, size_t length, std::vector<DecodedInput>& keys) {
    for (size_t i = 0; i < length; ++i) take_byte(static_cast<unsigned char>(bytes[i]), keys);
}

bool KeyDecoder::key_pending() const {
    return pending() && state_ != State::STRING && state_ != State::STRING_ESCAPE;
}

void KeyDecoder::clear() {
    reset_key();
    utf8_length_ = 0;
    utf8_needed_ = 0;
}

void KeyDecoder::reset_key() {
    state_ = State::GROUND;
    key_.clear();
    key_too_long_ = false;
    alt_ = false;
    in_csi_ = false;
    bel_ends_string_ = false;
    mouse_bytes_left_ = 0;
    parameters_ = Parameters{};
}

// Bytes become characters (UTF-8, or a C1 control as a single byte) before
// the keys are split, except in a mouse report, whose bytes are raw values.
void KeyDecoder::take_byte(unsigned char b, Keys& keys) {
    if (state_ == State::MOUSE) {
        // The report's bytes are values from 0x20 up: a control byte is not
        // one of them, and ends the report.
        if (b >= 0x20) {
            if (--mouse_bytes_left_ == 0) end_key(keys);
            return;
        }
        end_key(keys);
    }
    if (utf8_needed_ != 0) {
        if (b >= 0x80 && b <= 0xBF) {
            utf8_[utf8_length_++] = b;
            if (utf8_length_ < utf8_needed_) return;
            uint32_t unit = utf8_[0] & (0x7F >> utf8_needed_);
            for (size_t i = 1; i < utf8_needed_; ++i) unit = (unit << 6) | (utf8_[i] & 0x3F);
            utf8_length_ = 0;
            utf8_needed_ = 0;
            take_unit(unit, keys);
            return;
        }
        // Broken off: what came of it is one key, and this byte another.
        utf8_length_ = 0;
        utf8_needed_ = 0;
        take_unit(NOT_A_CHARACTER, keys);
    }
    if (b >= 0xC2 && b <= 0xF4) {
        utf8_[0] = b;
        utf8_length_ = 1;
        utf8_needed_ = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        return;
    }
    if (b >= 0x80 && !is_c1(b)) {
        take_unit(NOT_A_CHARACTER, keys);
        return;
    }
    take_unit(b, keys);
}

void KeyDecoder::take_unit(uint32_t unit, Keys& keys) {
    if (is_c1(unit)) {
        // A C1 control is ESC with its 7-bit form: CSI is ESC [, ST is ESC \.
        take_unit(ESC, keys);
        take_unit(unit - 0x40, keys);
        return;
    }
    switch (state_) {
        case State::GROUND:
            if (unit == ESC) {
                start_escape();
            } else if (unit < 0x80) {
                const char c = static_cast<char>(unit);
                keys.push_back(legacy_key(key_of(std::string_view(&c, 1))));
            } else {
                keys.push_back(legacy_key(vk::OTHER));
            }
            return;
        case State::ESCAPE: take_in_escape(unit, keys); return;
        case State::SEQUENCE:
        case State::LINUX_KEY: take_in_sequence(unit, keys); return;
        case State::STRING:
        case State::STRING_ESCAPE: take_in_string(unit, keys); return;
        case State::MOUSE: return;  // its bytes never come here
    }
}

void KeyDecoder::start_escape() {
    reset_key();
    state_ = State::ESCAPE;
    key_.assign(1, '\033');
}

void KeyDecoder::take_in_escape(uint32_t unit, Keys& keys) {
    if (unit == ESC) {
        // ESC before a key's own ESC is Alt; Alt with Escape is a key of its own.
        if (!alt_) {
            alt_ = true;
            return;
        }
        keys.push_back(legacy_key(vk::OTHER));
        start_escape();
        return;
    }
    if (unit == '[' || unit == 'O') {
        append(unit);
        in_csi_ = unit == '[';
        state_ = State::SEQUENCE;
        return;
    }
    if (unit >= 0x80) {  // Alt with a character beyond ASCII
        key_too_long_ = true;
        end_key(keys);
        return;
    }
    append(unit);
    if (opens_string(unit) && !names_terminal_key(key_)) {
        const bool osc = unit == ']';
        reset_key();
        state_ = State::STRING;
        bel_ends_string_ = osc;
        return;
    }
    end_key(keys);
}

void KeyDecoder::take_in_sequence(uint32_t unit, Keys& keys) {
    if (state_ == State::SEQUENCE) {
        // The linux console's F1 to F5: ESC [ [ and a letter.
        if (in_csi_ && unit == '[' && key_ == "\033[") {
            append(unit);
            state_ = State::LINUX_KEY;
            return;
        }
        if (is_parameter_or_intermediate(unit)) {
            append(unit);
            if (in_csi_) take_parameter(unit);
            return;
        }
    }
    if (!is_final(unit)) {
        // Cannot belong to the sequence: it ends it, and is read on its own.
        end_key(keys);
        take_unit(unit, keys);
        return;
    }
    append(unit);
    if (state_ == State::SEQUENCE && in_csi_ && !alt_ && end_protocol_sequence(unit, keys)) {
        reset_key();
        return;
    }
    if (state_ == State::SEQUENCE && in_csi_ && key_ == "\033[M" && !names_terminal_key(key_)) {
        state_ = State::MOUSE;  // an X10 report: CSI M and three raw bytes
        mouse_bytes_left_ = MOUSE_REPORT_BYTES;
        return;
    }
    end_key(keys);
}

void KeyDecoder::take_parameter(uint32_t unit) {
    Parameters& p = parameters_;
    const bool first = key_.size() == 3 && !key_too_long_;  // ESC [ and this byte
    if (unit >= '0' && unit <= '9') {
        if (p.field < Parameters::FIELDS && p.part < Parameters::PARTS) {
            uint32_t& value = p.value[p.field][p.part];
            value = value * 10 + (unit - '0');
            if (value > LARGEST_NUMBER) p.unusual = true;
            p.given[p.field][p.part] = true;
        }
        if (p.field == 2 && p.part >= p.text_length) p.text_length = p.part + 1;
    } else if (unit == ':') {
        if (++p.part >= Parameters::PARTS && p.field < 2) p.unusual = true;
        if (p.part > 1000) p.part = 1000;  // a text of any length, counted as long
    } else if (unit == ';') {
        p.part = 0;
        if (++p.field >= Parameters::FIELDS) p.unusual = true;
    } else if (first && unit >= '<' && unit <= '?') {
        p.marker = static_cast<char>(unit);
    } else {
        p.unusual = true;  // a marker in the middle, an intermediate byte
    }
}

void KeyDecoder::take_in_string(uint32_t unit, Keys& keys) {
    if (state_ == State::STRING_ESCAPE) {
        state_ = State::GROUND;
        if (unit == '\\') return;  // ST: the string is over
        // The ESC ends the string and starts what follows it.
        start_escape();
        take_unit(unit, keys);
        return;
    }
    if (unit == ESC) {
        state_ = State::STRING_ESCAPE;
    } else if (unit == BEL && bel_ends_string_) {
        state_ = State::GROUND;
    } else if (unit == CAN || unit == SUB) {
        // They cancel the string, then are read as themselves.
        state_ = State::GROUND;
        take_unit(unit, keys);
    }
}

void KeyDecoder::append(uint32_t unit) {
    if (key_.size() < longest_key_) {
        key_ += static_cast<char>(unit);
    } else {
        key_too_long_ = true;  // longer than any key with a code of its own
    }
}

void KeyDecoder::end_key(Keys& keys) {
    keys.push_back(legacy_key(alt_ || key_too_long_ ? vk::OTHER : key_of(key_)));
    reset_key();
}

bool KeyDecoder::names_terminal_key(std::string_view key) const {
    return std::any_of(terminal_keys_.begin(), terminal_keys_.end(),
                       [key](const TerminalKeyString& k) { return k.sequence == key; });
}

uint16_t KeyDecoder::key_of(std::string_view key) const {
    for (const FixedKey& k : KEYPAD) {
        if (key == k.sequence) return k.key;
    }
    for (const TerminalKeyString& k : terminal_keys_) {
        if (key == k.sequence) return k.key;
    }
    for (const FixedKey& k : COMMON) {
        if (key == k.sequence) return k.key;
    }
    if (key.size() == 1) return character_key(static_cast<unsigned char>(key[0]));
    return vk::OTHER;
}
