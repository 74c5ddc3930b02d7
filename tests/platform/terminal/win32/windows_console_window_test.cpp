// The Windows console and its window: the whole screen where the window holds
// it, the size notice where it does not.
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

struct WindowCase {
    const char* name;
    SHORT columns;  // of the console as it opens
    SHORT rows;
    bool by_termination;
    // The window made this size, from the buffer's first cell, before the
    // tool opens the console; none when 0.
    SHORT window_columns = 0;
    SHORT window_rows = 0;
};

class WindowsConsoleWindow : public testing::TestWithParam<WindowCase> {};

// A window that shows the whole screen where the display allows, or else the
// notice on its last row and a window the operator can enlarge; and at the
// end the window as it was.
TEST_P(WindowsConsoleWindow, ShowsTheWholeScreenOrTheNotice) {
    const WindowCase& c = GetParam();
    PseudoConsole pseudo(c.columns, c.rows);
    ASSERT_TRUE(pseudo.ready()) << "no pseudo console: " << pseudo.failure();
    Termination termination;
    if (c.window_columns != 0) {
        const SMALL_RECT area{0, 0, static_cast<SHORT>(c.window_columns - 1),
                              static_cast<SHORT>(c.window_rows - 1)};
        ASSERT_TRUE(SetConsoleWindowInfo(pseudo.output(), TRUE, &area));
    }
    const SMALL_RECT before = shown_area();
    const HWND window = GetConsoleWindow();
    const LONG style_before = window ? GetWindowLongA(window, GWL_STYLE) : 0;
    auto console = open_console_on(termination, pseudo.input(), pseudo.output(), TOOL_LAYOUT);
    ASSERT_TRUE(console) << "the console cannot be opened";
    console->sleep_ms(0);
    const SMALL_RECT during = shown_area();
    const COORD largest = largest_window();
    SCOPED_TRACE(testing::Message() << "window " << width_of(during) << " x " << height_of(during)
                                    << ", largest " << largest.X << " x " << largest.Y);
    const bool room = largest.X >= LAYOUT_COLUMNS && largest.Y >= LAYOUT_ROWS;
    if (room) {
        EXPECT_EQ(during.Left, 0);
        EXPECT_EQ(during.Top, 0);
        EXPECT_EQ(width_of(during), std::max(width_of(before), std::min(120, int{largest.X})));
        EXPECT_EQ(height_of(during), std::max(height_of(before), std::min(30, int{largest.Y})));
        if (window) {
            EXPECT_EQ(GetWindowLongA(window, GWL_STYLE),
                      style_before & ~(WS_MAXIMIZEBOX | WS_THICKFRAME));
        }
    } else {
        const std::wstring notice =
            size_notice(LAYOUT_COLUMNS, LAYOUT_ROWS, width_of(during), height_of(during));
        EXPECT_EQ(screen_text(during.Left, during.Bottom, static_cast<int>(notice.size())), notice);
        if (window) {
            EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), style_before);
        }
    }
    if (c.by_termination) {
        termination.run_cleanups();
    } else {
        console.reset();
    }
    const SMALL_RECT after = shown_area();
    EXPECT_EQ((std::vector<int>{after.Left, after.Top, after.Right, after.Bottom}),
              (std::vector<int>{before.Left, before.Top, before.Right, before.Bottom}));
    if (window) {
        EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), style_before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowsConsoleWindow,
    testing::Values(WindowCase{"small_at_the_end", 80, 25, false},
                    WindowCase{"small_on_termination", 80, 25, true},
                    WindowCase{"just_the_layout", 119, 22, false},
                    WindowCase{"large", 200, 50, false},
                    WindowCase{"small_window_in_a_large_console", 200, 50, false, 80, 25},
                    WindowCase{"small_window_on_termination", 200, 50, true, 80, 25}),
    [](const auto& info) { return std::string(info.param.name); });

// The window made smaller and larger again as the tool runs: the notice comes
// and goes with the size, the sizing border and maximise box with it, and the
// screen's row under the notice is drawn again.
TEST(WindowsConsoleWindowFollowed, TheNoticeComesAndGoesWithTheWindowsSize) {
    PseudoConsole pseudo(200, 50);
    ASSERT_TRUE(pseudo.ready()) << "no pseudo console: " << pseudo.failure();
    Termination termination;
    const HWND window = GetConsoleWindow();
    const LONG style_before = window ? GetWindowLongA(window, GWL_STYLE) : 0;
    auto console = open_console_on(termination, pseudo.input(), pseudo.output(), TOOL_LAYOUT);
    ASSERT_TRUE(console) << "the console cannot be opened";
    console->move_cursor(0, 24);
    console->write("G1 X0", 5);
    const struct {
        SHORT columns;
        SHORT rows;
        bool notice;
    } steps[] = {{80, 25, true}, {120, 30, false}, {100, 25, true}, {119, 22, false}};
    for (const auto& step : steps) {
        const HANDLE screen = active_screen();
        const SMALL_RECT area{0, 0, static_cast<SHORT>(step.columns - 1),
                              static_cast<SHORT>(step.rows - 1)};
        ASSERT_TRUE(SetConsoleWindowInfo(screen, TRUE, &area));
        CloseHandle(screen);
        console->sleep_ms(0);
        SCOPED_TRACE(testing::Message() << step.columns << " x " << step.rows);
        const std::wstring notice =
            size_notice(LAYOUT_COLUMNS, LAYOUT_ROWS, step.columns, step.rows);
        const int bottom = step.rows - 1;
        if (step.notice) {
            EXPECT_EQ(screen_text(0, bottom, static_cast<int>(notice.size())), notice);
        } else {
            EXPECT_EQ(screen_text(0, 24, 5), L"G1 X0");
            EXPECT_EQ(screen_text(0, bottom, 5).find(L"Agr"), std::wstring::npos);
        }
        if (window) {
            EXPECT_EQ(
                GetWindowLongA(window, GWL_STYLE),
                step.notice ? style_before : style_before & ~(WS_MAXIMIZEBOX | WS_THICKFRAME));
        }
    }
}

}  // namespace
