// The console on Windows, in a pseudo console of the test's own: what it sets
// up and puts back, what it draws, and the keys it reads.
#include <io.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/layout.h"
#include "platform/process/termination.h"
#include "platform/terminal/console.h"
#include "platform/terminal/size_notice.h"
#include "platform/terminal/terminal_text.h"
#include "platform/terminal/win32/console_screen.h"
#include "platform/terminal/win32/windows_console.h"
#include "support/pseudo_console.h"

namespace {

constexpr UINT OPERATOR_CODE_PAGE = 850;

// What the tool may change in the console, as the test reads it.
struct ConsoleState {
    UINT input_code_page;
    UINT output_code_page;
    DWORD input_mode;
    std::wstring title;
    LONG window_style;
    wchar_t first_cell;  // of the active screen buffer

    bool operator==(const ConsoleState&) const = default;
};

ConsoleState console_state(HANDLE input) {
    ConsoleState s{};
    s.input_code_page = GetConsoleCP();
    s.output_code_page = GetConsoleOutputCP();
    GetConsoleMode(input, &s.input_mode);
    std::wstring title(8192, L'\0');
    title.resize(GetConsoleTitleW(title.data(), static_cast<DWORD>(title.size())));
    s.title = title;
    s.window_style = GetConsoleWindow() ? GetWindowLongA(GetConsoleWindow(), GWL_STYLE) : 0;
    const std::wstring first = screen_text(0, 0, 1);
    s.first_cell = first.empty() ? 0 : first[0];
    return s;
}

struct WindowsConsole : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(pseudo.ready()) << "no pseudo console: " << pseudo.failure();
        // The operator's console: a French code page, a title and a prompt.
        SetConsoleCP(OPERATOR_CODE_PAGE);
        SetConsoleOutputCP(OPERATOR_CODE_PAGE);
        SetConsoleTitleW(L"Invite de commandes");
        DWORD written = 0;
        WriteConsoleOutputCharacterW(pseudo.output(), L"C:\\>", 4, COORD{0, 0}, &written);
        before = console_state(pseudo.input());
        console = open_console_on(termination, pseudo.input(), pseudo.output(), TOOL_LAYOUT);
        ASSERT_TRUE(console) << "the console cannot be opened";
    }
    KeyEvent next_event() {
        KeyEvent event;
        EXPECT_EQ(console->read_events(&event, 1), 1);
        return event;
    }

    PseudoConsole pseudo;
    Termination termination;
    ConsoleState before{};
    std::unique_ptr<Console> console;
};

// Only on console handles; otherwise it says which one is not, and whether
// standard output is a console that shows the message.
TEST(WindowsConsoleOpen, OnlyOnConsoleHandles) {
    PseudoConsole pseudo;
    ASSERT_TRUE(pseudo.ready()) << "no pseudo console: " << pseudo.failure();
    Termination termination;
    HANDLE read_end = nullptr, write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    const struct {
        HANDLE input;
        HANDLE output;
        const char* cause;
        bool output_is_console;
    } cases[] = {
        {read_end, write_end, "no console on standard output", false},
        {pseudo.input(), write_end, "no console on standard output", false},
        {read_end, pseudo.output(), "no console on standard input", true},
    };
    for (const auto& c : cases) {
        ConsoleRefusal refusal;
        EXPECT_EQ(open_console_on(termination, c.input, c.output, TOOL_LAYOUT, &refusal), nullptr)
            << c.cause;
        EXPECT_EQ(refusal.cause, c.cause);
        EXPECT_EQ(refusal.output_is_console, c.output_is_console) << c.cause;
    }
    CloseHandle(read_end);
    CloseHandle(write_end);
}

TEST_F(WindowsConsole, TakesTheConsoleForTheTool) {
    console->set_title("Tolvarinecraft | Norva");
    console->set_cursor_visible(false);
    const ConsoleState during = console_state(pseudo.input());
    EXPECT_EQ(during.input_code_page, 28591u);
    EXPECT_EQ(during.output_code_page, 28591u);
    EXPECT_EQ(during.input_mode, DWORD{ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS});
    EXPECT_EQ(during.title, L"Tolvarinecraft | Norva");
    EXPECT_EQ(during.window_style, before.window_style & ~(WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_EQ(during.first_cell, L' ') << "a screen of the tool's own";
    CONSOLE_CURSOR_INFO cursor{};
    const HANDLE screen = active_screen();
    GetConsoleCursorInfo(screen, &cursor);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen, &info);
    CloseHandle(screen);
    EXPECT_EQ(cursor.dwSize, 1u);
    EXPECT_FALSE(cursor.bVisible);
    EXPECT_GE(info.dwSize.X, ScreenBuffer::WIDTH);
    EXPECT_GE(info.dwSize.Y, ScreenBuffer::HEIGHT);
}

struct GivingBack {
    const char* name;
    bool by_termination;
    bool on_standard_output;  // the console opened on the handle a command interpreter gives
    size_t title_length = 0;  // the operator's title made this long, when not 0
};

class WindowsConsoleGivenBack : public WindowsConsole,
                                public testing::WithParamInterface<GivingBack> {};

// As the run ends, or from the control handler when it is ended from outside:
// every setting as it was, and the operator's screen with its text.
TEST_P(WindowsConsoleGivenBack, AsItWas) {
    if (GetParam().title_length != 0) {
        console.reset();
        std::wstring title;
        while (title.size() < GetParam().title_length) title += L"C:\\Users\\op\\";
        title.resize(GetParam().title_length);
        SetConsoleTitleW(title.c_str());
        before = console_state(pseudo.input());
        ASSERT_EQ(before.title.size(), GetParam().title_length) << "the console cut it";
        console = open_console_on(termination, pseudo.input(), pseudo.output(), TOOL_LAYOUT);
    }
    if (GetParam().on_standard_output) {
        console.reset();
        console =
            open_console_on(termination, pseudo.input(), pseudo.standard_output(), TOOL_LAYOUT);
        ASSERT_TRUE(console) << "the console cannot be opened on standard output";
    }
    console->set_title("Tolvarinecraft | Norva");
    console->set_cursor_visible(false);
    console->write("x", 1);
    pseudo.type_key('7', '7');
    if (GetParam().by_termination) {
        termination.run_cleanups();
    } else {
        console.reset();
    }
    EXPECT_EQ(pseudo.pending(), 0) << "keys typed for the tool are dropped";
    EXPECT_EQ(console_state(pseudo.input()), before);
    EXPECT_EQ(screen_text(0, 0, 4), L"C:\\>");
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowsConsoleGivenBack,
                         testing::Values(GivingBack{"at_the_end", false, false},
                                         GivingBack{"on_termination", true, false},
                                         GivingBack{"at_the_end_on_standard_output", false, true},
                                         GivingBack{"on_termination_on_standard_output", true,
                                                    true},
                                         GivingBack{"with_a_long_title", false, false, 3000},
                                         GivingBack{"with_a_title_of_1023", false, false, 1023}),
                         [](const auto& info) { return std::string(info.param.name); });

// Cells with their ISO 8859-1 letters and attributes; grid-line cells as
// box-drawing characters without their grid bits.
TEST_F(WindowsConsole, DrawsTheCellsWithTheirAttributes) {
    console->set_attribute(EMPHASIS_ATTRIBUTE);
    console->move_cursor(35, 4);
    console->write("visi\xE8re\x01", 8);
    const uint16_t H = GRID_HORIZONTAL, L = GRID_LVERTICAL, R = GRID_RVERTICAL;
    const uint16_t frame[3][5] = {{H | L, H, H, H, H | R}, {L, 0, 0, 0, R}, {H, H, H, H, H}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 5; ++column) {
            console->move_cursor(1 + column, 9 + row);
            console->set_attribute(TEXT_ATTRIBUTE | frame[row][column]);
            console->write(" ", 1);
        }
    }
    console->sleep_ms(0);  // drawn before any pause
    EXPECT_EQ(screen_text(35, 4, 8), L"visi\x00E8re?");
    EXPECT_EQ(screen_attributes(35, 4, 8), std::vector<WORD>(8, EMPHASIS_ATTRIBUTE));
    EXPECT_EQ(screen_text(1, 9, 5), L"\x250C\x2500\x2500\x2500\x2510");
    EXPECT_EQ(screen_text(1, 10, 5), L"\x2502   \x2502");
    EXPECT_EQ(screen_text(1, 11, 5), L"\x2514\x2500\x2500\x2500\x2518");
    for (int row = 9; row <= 11; ++row)
        EXPECT_EQ(screen_attributes(1, row, 5), std::vector<WORD>(5, TEXT_ATTRIBUTE)) << row;
}

TEST_F(WindowsConsole, DrawsBeforeWaitingForAKey) {
    console->sleep_ms(0);
    console->move_cursor(22, 13);
    console->write("G1 F300 E0.012 X-90.000 Y-35.000", 32);
    pseudo.type_key(VK_RETURN, '\r');
    next_event();
    EXPECT_EQ(screen_text(22, 13, 32), L"G1 F300 E0.012 X-90.000 Y-35.000");
}

struct KeyCase {
    const char* name;
    WORD virtual_key;
    wchar_t character;  // as the keyboard types it
    char expected;      // the ISO 8859-1 byte, 0 for none
};

class WindowsConsoleKeys : public WindowsConsole, public testing::WithParamInterface<KeyCase> {};

// The virtual-key code as the console gives it, and the key's character as its
// ISO 8859-1 byte.
TEST_P(WindowsConsoleKeys, GiveTheirVirtualKeyCodeAndCharacter) {
    pseudo.type_unicode_key(GetParam().virtual_key, GetParam().character);
    const KeyEvent press = next_event();
    const KeyEvent release = next_event();
    EXPECT_EQ(press.virtual_key, GetParam().virtual_key);
    EXPECT_TRUE(press.key_down);
    EXPECT_EQ(press.character, GetParam().expected);
    EXPECT_EQ(release.virtual_key, GetParam().virtual_key);
    EXPECT_FALSE(release.key_down);
    EXPECT_EQ(release.character, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WindowsConsoleKeys,
    testing::Values(
        KeyCase{"digit", vk::DIGIT_0 + 4, L'4', '4'},
        KeyCase{"shifted_digit_on_a_french_keyboard", vk::DIGIT_0 + 4, L'\'', '\''},
        KeyCase{"minus_on_a_french_keyboard", vk::DIGIT_0 + 6, L'-', '-'},
        KeyCase{"accented_letter_on_a_french_keyboard", vk::DIGIT_0 + 2, L'\x00E9', '\xE9'},
        KeyCase{"keypad_digit", vk::NUMPAD_0 + 9, L'9', '9'},
        KeyCase{"keypad_minus", vk::SUBTRACT, L'-', '-'},
        KeyCase{"main_minus", vk::OEM_MINUS, L')', ')'}, KeyCase{"comma", vk::OEM_COMMA, L',', ','},
        KeyCase{"backspace", vk::BACK, L'\b', '\b'}, KeyCase{"delete", vk::DELETE_KEY, 0, 0},
        KeyCase{"letter", 'A', L'a', 'a'},
        // Characters without an ISO 8859-1 byte, not even those like a digit
        // or a minus: they type nothing of their own.
        KeyCase{"euro_sign", 'E', L'\x20AC', 0}, KeyCase{"minus_sign", vk::OEM_MINUS, L'\x2212', 0},
        KeyCase{"full_width_digit", 0xE7, L'\xFF15', 0},
        KeyCase{"letter_after_the_first_256", 'C', L'\x0107', 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A record written in the console's input code page, ISO 8859-1 while the tool
// runs, gives the same byte.
TEST_F(WindowsConsole, ACharacterOfTheInputCodePageKeepsItsByte) {
    pseudo.type_key(vk::DIGIT_0 + 7, '\xE8');
    EXPECT_EQ(next_event().character, '\xE8');
}

// Focus, mouse and menu records are not keys: the read goes on to the next key.
TEST_F(WindowsConsole, SkipsRecordsThatAreNotKeys) {
    INPUT_RECORD others[3] = {};
    others[0].EventType = FOCUS_EVENT;
    others[1].EventType = MOUSE_EVENT;
    others[2].EventType = MENU_EVENT;
    DWORD written = 0;
    WriteConsoleInputW(pseudo.input(), others, 3, &written);
    ASSERT_EQ(written, 3u);
    pseudo.type_key(vk::DIGIT_0 + 1, '1');
    EXPECT_EQ(next_event().virtual_key, vk::DIGIT_0 + 1);
}

// A held key that the console folds into one record with a repeat count gives
// one press per repeat.
TEST_F(WindowsConsole, ARepeatCountGivesEachPress) {
    INPUT_RECORD held = {};
    held.EventType = KEY_EVENT;
    held.Event.KeyEvent = KEY_EVENT_RECORD{TRUE, 3, vk::DIGIT_0 + 8, 0, {}, 0};
    DWORD written = 0;
    WriteConsoleInputW(pseudo.input(), &held, 1, &written);
    pseudo.type_key(vk::RETURN, '\r');
    for (int i = 0; i < 3; ++i) {
        const KeyEvent press = next_event();
        EXPECT_EQ(press.virtual_key, vk::DIGIT_0 + 8) << i;
        EXPECT_TRUE(press.key_down) << i;
    }
    EXPECT_EQ(next_event().virtual_key, vk::RETURN);
}

// As "pause" does: Shift, Ctrl, Alt and the lock keys alone do not end the wait.
TEST_F(WindowsConsole, TheFinalWaitEndsOnAKeyThatIsNotAModifier) {
    for (WORD modifier : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_CAPITAL}) pseudo.type_key(modifier, 0);
    pseudo.type_key(vk::SPACE, ' ');
    pseudo.type_key(vk::DIGIT_0, '0');
    console->wait_for_key();
    EXPECT_FALSE(console->input_ended());
    EXPECT_EQ(pseudo.pending(), 3) << "the space's release and the next key are left";
}

// Outside the tool's screen, in the operator's console again: the characters
// themselves, whatever the code page.
TEST_F(WindowsConsole, TextAfterTheRunWhateverTheCodePage) {
    console.reset();
    HANDLE handle = nullptr;
    DuplicateHandle(GetCurrentProcess(), pseudo.output(), GetCurrentProcess(), &handle, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    std::FILE* stream = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(handle), 0), "w");
    ASSERT_NE(stream, nullptr);
    int row = 2;
    for (const UINT code_page : {850u, 1252u, 65001u}) {
        SetConsoleOutputCP(code_page);
        SetConsoleCursorPosition(pseudo.output(), COORD{0, static_cast<SHORT>(row)});
        std::fputs("G1 ", stream);  // what the stream held before goes first
        put_terminal_text(terminal_text("Dur\xE9"
                                        "e \xE0 F300, visi\xE8re\n"),
                          stream);
        EXPECT_EQ(screen_text(0, row, 24),
                  L"G1 Dur\x00E9"
                  L"e \x00E0 F300, visi\x00E8re")
            << code_page;
        ++row;
    }
    std::fclose(stream);
}

}  // namespace
