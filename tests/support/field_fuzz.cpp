/*
 * Runs read_number_field over random key sequences from a seeded 64-bit Mersenne Twister, each
 * queued on a ScriptedConsole, and checks every outcome against rules written out here on their
 * own, so the same seed replays the same sequences. Each run draws a field kind, which indexes
 * both ENTRY_FIELDS and RANGES, queues up to 39 reads of one to seven key events, and logs them as
 * a script. The field then writes into an 11-byte text that sits between guard bytes. The first
 * run that breaks a rule comes back as its run number, kind, faults and key script.
 */
#include "support/field_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

#include "console/number_field.h"
#include "support/scripted_console.h"

namespace {

// Three draws in four come from this table; the fourth takes any key code below 256.
const uint16_t INTERESTING_KEYS[] = {
    vk::DIGIT_0,   vk::DIGIT_0 + 5, vk::DIGIT_0 + 9, vk::NUMPAD_0,   vk::NUMPAD_0 + 7,
    vk::SUBTRACT,  vk::OEM_MINUS,   vk::DECIMAL,     vk::OEM_COMMA,  vk::OEM_PERIOD,
    vk::CANCEL,    vk::BACK,        vk::CLEAR,       vk::DELETE_KEY, vk::OEM_RESET,
    vk::OEM_CLEAR, vk::RETURN,      vk::LETTER_A,    vk::SPACE,      vk::ESCAPE};

// Characters a key event may carry: entry characters on any key, and what other
// layouts type on the digit keys.
const char CHARACTERS[] = "0123456789-.,;&\xE9\"'(_\xE8\xE7\xE0\r\b a";

// The bounds an accepted value must lie in, and whether '-' and '.' may appear in it.
struct Range {
    double low;
    double high;
    bool signs;
};
const Range RANGES[] = {{-40, 200, true}, {170, 270, false}, {80, 600, false}};

// The rules an accepted text must meet, written out on their own.
bool acceptable(const char* text, const Range& r) {
    const size_t length = std::strlen(text);
    // The text is 11 bytes, which leaves room for ten characters and the terminator.
    if (length > 10) return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        // Without signs only digits pass; with signs, '-' and '.' pass this step wherever they
        // stand.
        if (!digit && !(r.signs && (c == '-' || c == '.'))) return false;
    }
    // After a leading '-', no second '-' may follow.
    if (text[0] == '-' && std::strchr(text + 1, '-')) return false;
    const char* point = std::strchr(text, '.');
    if (point && std::strchr(point + 1, '.')) return false;
    const double v = std::strtod(text, nullptr);  // the tests run in the "C" locale
    return v >= r.low && v <= r.high;
}

}  // namespace

std::string fuzz_number_field(uint64_t seed, long count) {
    std::mt19937_64 random(seed);
    // Draws in [0, n) by taking the remainder of one 64-bit draw.
    auto below = [&](uint64_t n) { return static_cast<int>(random() % n); };
    for (long run = 0; run < count; ++run) {
        const int kind = below(3);
        ScriptedConsole console;
        std::ostringstream script;
        const int reads = below(40);
        for (int i = 0; i < reads; ++i) {
            std::vector<KeyEvent> read;
            // One read in eight holds a batch of 1 to 7 events; the others hold a single event.
            const int batch = below(8) == 0 ? 1 + below(7) : 1;
            for (int j = 0; j < batch; ++j) {
                KeyEvent e;
                e.virtual_key = below(4) == 0
                                    ? static_cast<uint16_t>(below(256))
                                    : INTERESTING_KEYS[below(std::size(INTERESTING_KEYS))];
                // Two digit-row keys in three are drawn again as any of the ten, so digits reach
                // the field more often than the table alone would give.
                if (below(3) != 0 && e.virtual_key >= vk::DIGIT_0 &&
                    e.virtual_key <= vk::DIGIT_0 + 9) {
                    e.virtual_key = static_cast<uint16_t>(vk::DIGIT_0 + below(10));  // more digits
                }
                e.key_down = below(4) != 0;
                // Subtracting one from sizeof leaves the string's terminator out of the draw.
                if (below(3) == 0) e.character = CHARACTERS[below(sizeof CHARACTERS - 1)];
                read.push_back(e);
                // std::hex stays set on the stream, so the character code is in hex too: '5' on
                // key 0x30, pressed, gives "30v'35 ". Reads are separated by "| ".
                script << std::hex << e.virtual_key << (e.key_down ? "v" : "^");
                if (e.character != 0) script << "'" << (static_cast<unsigned>(e.character) & 0xFF);
                script << ' ';
            }
            script << "| ";
            console.queue_read(read);
        }
        // Guard bytes around the text catch any write outside its 11 bytes.
        char storage[11 + 2 * 8];
        // Eight 0x5A bytes lie on each side of the text, which is the 11 bytes from offset 8.
        std::memset(storage, 0x5A, sizeof storage);
        auto& text = *reinterpret_cast<char(*)[EntryTexts::MAX_CHARS + 1]>(storage + 8);
        const int result = read_number_field(console, ENTRY_FIELDS[kind], text);
        std::ostringstream failure;
        for (int i = 0; i < 8; ++i) {
            if (storage[i] != 0x5A || storage[8 + 11 + i] != 0x5A)
                failure << "wrote outside the text; ";
        }
        if (text[10] != 0 || std::memchr(text, 0, 11) == nullptr)
            failure << "text not terminated; ";
        // The field may only give 1 or -1.
        if (result != 1 && result != -1) failure << "result " << result << "; ";
        if (result == 1 && !acceptable(text, RANGES[kind]))
            failure << "accepted '" << text << "'; ";
        // A refusal counts as wrong only when the input had not ended, the console's slept_ms is
        // exactly 4000 and the text meets the rules.
        if (result == -1 && !console.input_ended() && console.slept_ms == 4000 &&
            acceptable(text, RANGES[kind])) {
            failure << "refused the acceptable '" << text << "'; ";
        }
        if (!failure.str().empty()) {
            return "sequence " + std::to_string(run) + " kind " + std::to_string(kind) + ": " +
                   failure.str() + "keys: " + script.str();
        }
    }
    // No run broke a rule, which is also the result when count is zero or less.
    return "";
}
