// The Windows console's input: key records read one at a time as key events.
#include "platform/terminal/win32/console_win32.h"

namespace {

// Key events carry the console's own virtual-key codes, which the portable
// names of the modifier and lock keys must be: they alone end no wait for a key.
static_assert(vk::SHIFT == VK_SHIFT && vk::CONTROL == VK_CONTROL && vk::MENU == VK_MENU);
static_assert(vk::CAPITAL == VK_CAPITAL && vk::NUM_LOCK == VK_NUMLOCK &&
              vk::SCROLL_LOCK == VK_SCROLL);
static_assert(vk::LEFT_WINDOWS == VK_LWIN && vk::RIGHT_WINDOWS == VK_RWIN);
static_assert(vk::LEFT_SHIFT == VK_LSHIFT && vk::RIGHT_SHIFT == VK_RSHIFT);
static_assert(vk::LEFT_CONTROL == VK_LCONTROL && vk::RIGHT_CONTROL == VK_RCONTROL);
static_assert(vk::LEFT_MENU == VK_LMENU && vk::RIGHT_MENU == VK_RMENU);

// The ISO 8859-1 byte of a key's character, 0 for a character that has none.
// Keys are read as Unicode rather than converted by the console's input code
// page, whose conversion may give a look-alike or "?" for a character it
// lacks: a character outside ISO 8859-1 types nothing of its own.
char latin1_character(WCHAR character) {
    return character <= 0xFF ? static_cast<char>(character) : 0;
}

// The modifier keys a key record says are held.
uint8_t held_modifiers(DWORD state) {
    uint8_t modifiers = 0;
    if (state & SHIFT_PRESSED) modifiers |= modifier::SHIFT;
    if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) modifiers |= modifier::CONTROL;
    if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) modifiers |= modifier::ALT;
    return modifiers;
}

}  // namespace

int Win32Console::do_read_events(KeyEvent* events, int capacity) {
    if (capacity <= 0) return 0;
    if (repeats_left_ > 0) {
        --repeats_left_;
        events[0] = repeated_;
        return 1;
    }
    present();
    for (;;) {
        // While the notice shows, the window is read again now and then, so
        // that an enlarged window gets the whole screen without a key.
        const DWORD wait = whole_layout_shown_ ? INFINITE : WINDOW_CHECK_MS;
        if (WaitForSingleObject(restore_.input, wait) == WAIT_TIMEOUT) {
            present();
            continue;
        }
        // The window as it is now that the record is there decides whether
        // the notice hides the screen from the key.
        present();
        // One record per read and a blocking one: no typed key is dropped but
        // under the notice, and no processor time is spent while the operator
        // thinks.
        INPUT_RECORD record{};
        DWORD count = 0;
        if (!ReadConsoleInputW(restore_.input, &record, 1, &count)) return -1;
        if (count == 0 || record.EventType != KEY_EVENT) continue;
        // A key typed while the notice hides the screen types nothing: the
        // operator cannot see what it would do. The last wait takes it.
        if (!whole_layout_shown_ && !waiting_for_key()) continue;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        events[0] = KeyEvent{key.wVirtualKeyCode, key.bKeyDown != 0,
                             latin1_character(key.uChar.UnicodeChar),
                             held_modifiers(key.dwControlKeyState)};
        if (key.bKeyDown && key.wRepeatCount > 1) {
            repeated_ = events[0];
            repeats_left_ = static_cast<WORD>(key.wRepeatCount - 1);
        }
        return 1;
    }
}

void Win32Console::flush_input() {
    repeats_left_ = 0;
    FlushConsoleInputBuffer(restore_.input);
}

void Win32Console::sleep_ms(int milliseconds) {
    present();
    Sleep(static_cast<DWORD>(milliseconds));
}
