#include "platform/posix/key_decoder.h"

#include <utility>

#include "platform/keys.h"
#include "platform/posix/terminal_keys.h"

namespace {

constexpr char ESC = '\033';
constexpr size_t INCOMPLETE = 0;  // the bytes end before the key does
// Longer than any key a terminal sends: bytes that never end a key are dropped
// as one unknown key instead of being kept without end.
constexpr size_t MAX_KEY_BYTES = 64;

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

bool is_parameter_or_intermediate(unsigned char b) {
    return b >= 0x20 && b <= 0x3F;
}

bool is_final(unsigned char b) {
    return b >= 0x40 && b <= 0x7E;
}

// The length of the character at the start of `s`: a UTF-8 sequence, or one
// byte. A sequence broken off by a byte that cannot continue it ends there.
size_t character_length(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 1;
    for (size_t i = 1; i < length; ++i) {
        if (i == s.size()) return INCOMPLETE;
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80 || b > 0xBF) return i;
    }
    return length;
}

// The length of the control sequence whose parameter and intermediate bytes
// start at `start`, up to and with its final byte. A byte that can neither
// continue nor end it breaks it off there; that byte starts the next key.
size_t sequence_length(std::string_view s, size_t start) {
    size_t i = start;
    while (i < s.size() && is_parameter_or_intermediate(static_cast<unsigned char>(s[i]))) ++i;
    if (i == s.size()) return INCOMPLETE;
    return is_final(static_cast<unsigned char>(s[i])) ? i + 1 : i;
}

// The length of the key at the start of `s` (not empty), or INCOMPLETE.
// `alt_allowed`: an ESC may prefix another key starting with ESC (Alt with a
// key that sends a sequence); one level only.
size_t key_length(std::string_view s, bool alt_allowed) {
    if (s[0] != ESC) return character_length(s);
    if (s.size() == 1) return INCOMPLETE;
    size_t rest = 0;
    switch (s[1]) {
        case '[':
            // The linux console's F1 to F5: ESC [ [ and a letter.
            if (s.size() > 2 && s[2] == '[') return s.size() > 3 ? 4 : INCOMPLETE;
            return sequence_length(s, 2);
        case 'O': return sequence_length(s, 2);
        case ESC:
            if (!alt_allowed) return 1;  // Escape, then a key of its own
            rest = key_length(s.substr(1), false);
            break;
        default: rest = character_length(s.substr(1)); break;
    }
    return rest == INCOMPLETE ? INCOMPLETE : 1 + rest;
}

}  // namespace

KeyDecoder::KeyDecoder(std::vector<TerminalKeyString> terminal_keys)
    : terminal_keys_(std::move(terminal_keys)) {}

void KeyDecoder::feed(const char* bytes, size_t length, std::vector<uint16_t>& keys) {
    pending_.append(bytes, length);
    std::string_view rest(pending_);
    while (!rest.empty()) {
        const size_t key_bytes = key_length(rest, true);
        if (key_bytes == INCOMPLETE) break;
        keys.push_back(key_of(rest.substr(0, key_bytes)));
        rest.remove_prefix(key_bytes);
    }
    pending_.erase(0, pending_.size() - rest.size());
    if (pending_.size() > MAX_KEY_BYTES) finish(keys);
}

void KeyDecoder::finish(std::vector<uint16_t>& keys) {
    // Everything complete was taken by feed: what is left is one key.
    if (!pending_.empty()) keys.push_back(key_of(pending_));
    pending_.clear();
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
