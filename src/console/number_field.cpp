#include "console/number_field.h"

#include <cstring>

#include "platform/c_locale.h"
#include "platform/console.h"

namespace {

constexpr int MAX_CHARS = 10;
constexpr int RECORDS_PER_READ = 7;
constexpr int ERROR_COLUMN = 4;
constexpr int ERROR_ROW = 14;
constexpr int ERROR_PAUSE_MS = 4000;
const char ERROR_TEXT[] = "Erreur:           nombre entr\xE9 invalide";
const char ERROR_BLANK[] = "                              ";  // 30 spaces

struct FieldRules {
    int first_echo_column;
    double low;
    double high;
    bool signs_allowed;  // "-" and "." are characters, not aborts
};

const FieldRules RULES[] = {
    {81, -40.0, 200.0, true},
    {87, 170.0, 270.0, false},
    {79, 80.0, 600.0, false},
};

constexpr char ABORT = 1;  // the key ends the entry at once
constexpr char NOTHING = 0;

// The character a pressed key gives in this field, ABORT, or NOTHING.
char key_effect(uint16_t key, bool signs_allowed) {
    if (key >= vk::DIGIT_0 && key <= vk::DIGIT_0 + 9)
        return static_cast<char>('0' + key - vk::DIGIT_0);
    if (key >= vk::NUMPAD_0 && key <= vk::NUMPAD_0 + 9)
        return static_cast<char>('0' + key - vk::NUMPAD_0);
    switch (key) {
        case vk::SUBTRACT:
        case vk::OEM_MINUS: return signs_allowed ? '-' : ABORT;
        case vk::DECIMAL:
        case vk::OEM_COMMA:
        case vk::OEM_PERIOD: return signs_allowed ? '.' : ABORT;
        case vk::CANCEL:
        case vk::BACK:
        case vk::CLEAR:
        case vk::DELETE_KEY:
        case vk::OEM_RESET:
        case vk::OEM_CLEAR: return ABORT;
        default: return NOTHING;
    }
}

bool passes_checks(const char* text, const FieldRules& rules) {
    if (text[0] == '-' && std::strchr(text + 1, '-')) return false;
    if (const char* point = std::strchr(text, '.'); point && std::strchr(point + 1, '.'))
        return false;
    const double value = c_locale_atof(text);
    return value >= rules.low && value <= rules.high;
}

int refuse(Console& console) {
    console.move_cursor(ERROR_COLUMN, ERROR_ROW);
    console.write(ERROR_TEXT, static_cast<int>(sizeof ERROR_TEXT - 1));
    console.sleep_ms(ERROR_PAUSE_MS);
    console.move_cursor(ERROR_COLUMN, ERROR_ROW);
    console.write(ERROR_BLANK, static_cast<int>(sizeof ERROR_BLANK - 1));
    return -1;
}

}  // namespace

int read_number_field(Console& console, int row, char* text, FieldKind kind) {
    const FieldRules& rules = RULES[kind];
    KeyEvent records[RECORDS_PER_READ];
    std::memset(text, 0, MAX_CHARS + 1);  // the eleventh byte stays the terminator
    int position = 0;
    for (;;) {
        // Blocks until a key comes: waiting costs no processor time.
        const int count = console.read_events(records, RECORDS_PER_READ);
        if (count < 0) return -1;
        if (count > 0) {
            const KeyEvent& event = records[0];  // the others read with it are dropped
            if (event.virtual_key == vk::RETURN) break;
            if (event.key_down) {
                const char effect = key_effect(event.virtual_key, rules.signs_allowed);
                if (effect == ABORT) return -1;
                if (effect != NOTHING) {
                    text[position] = effect;
                    console.move_cursor(rules.first_echo_column + position, row);
                    console.write(&effect, 1);
                    ++position;
                }
            }
        }
        if (position == MAX_CHARS) {
            console.move_cursor(rules.first_echo_column, row);
            console.write("          ", MAX_CHARS);
            std::memset(text, 0, MAX_CHARS);
            position = 0;
        }
    }
    if (!passes_checks(text, rules)) return refuse(console);
    console.read_events(records, RECORDS_PER_READ);  // takes Enter's release out of the queue
    return 1;
}
