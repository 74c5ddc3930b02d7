/*
 * Builds the wait for a key on read_events, taking one event per call until one qualifies.
 */
#include "platform/terminal/console.h"

void Console::wait_for_key() {
    waiting_for_key_ = true;
    KeyEvent event;
    for (;;) {
        const int count = read_events(&event, 1);
        // A press of a non-modifier key ends the wait, and so does -1 when input has ended;
        // releases and modifier presses keep it waiting.
        if (count < 0 || (count > 0 && event.key_down && !is_modifier_key(event.virtual_key)))
            break;
    }
    waiting_for_key_ = false;
}
