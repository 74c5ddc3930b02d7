#include "console/number_field.h"

#include <cstring>

#include "platform/c_locale.h"
#include "platform/console.h"

namespace {

constexpr int MAX_CHARS = EntryTexts::MAX_CHARS;
constexpr int RECORDS_PER_READ = 7;
constexpr int ERROR_PAUSE_MS = 4000;
const char ERROR_TEXT[] = "Erreur:           nombre entr\xE9 invalide";
const char ERROR_BLANK[] = "                              ";  // 30 spaces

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

bool passes_checks(const char* text, const EntryField& field) {
    if (text[0] == '-' && std::strchr(text + 1, '-')) return false;
    if (const char* point = std::strchr(text, '.'); point && std::strchr(point + 1, '.'))
        return false;
    const double value = c_locale_atof(text);
    return value >= field.low && value <= field.high;
}

int refuse(Console& console) {
    console.move_cursor(LABEL_COLUMN, ERROR_ROW);
    console.write(ERROR_TEXT, static_cast<int>(sizeof ERROR_TEXT - 1));
    console.sleep_ms(ERROR_PAUSE_MS);
    console.move_cursor(LABEL_COLUMN, ERROR_ROW);
    console.write(ERROR_BLANK, static_cast<int>(sizeof ERROR_BLANK - 1));
    return -1;
}

}  // namespace

int read_number_field(Console& console, const EntryField& field,
                      char (&text)[EntryTexts::MAX_CHARS + 1]) {
    const int echo_column = field.echo_column();
    KeyEvent records[RECORDS_PER_READ];
    std::memset(text, 0, sizeof text);  // the eleventh byte stays the terminator
    int position = 0;
    for (;;) {
        // Blocks until a key comes: waiting costs no processor time.
        const int count = console.read_events(records, RECORDS_PER_READ);
        if (count < 0) return -1;
        if (count > 0) {
            const KeyEvent& event = records[0];  // the others read with it are dropped
            if (event.virtual_key == vk::RETURN) break;
            if (event.key_down) {
                const char effect = key_effect(event.virtual_key, field.signs_allowed);
                if (effect == ABORT) return -1;
                if (effect != NOTHING) {
                    text[position] = effect;
                    console.move_cursor(echo_column + position, field.row);
                    console.write(&effect, 1);
                    ++position;
                }
            }
        }
        if (position == MAX_CHARS) {
            console.move_cursor(echo_column, field.row);
            console.write("          ", MAX_CHARS);
            std::memset(text, 0, MAX_CHARS);
            position = 0;
        }
    }
    if (!passes_checks(text, field)) return refuse(console);
    console.read_events(records, RECORDS_PER_READ);  // takes Enter's release out of the queue
    return 1;
}
