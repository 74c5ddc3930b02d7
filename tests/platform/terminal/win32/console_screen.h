#pragma once

// What the Windows console tests read back from the console they run in: its
// active screen's cells and attributes, and its window; the size of the
// tool's screen they open it with.
#include <windows.h>

#include <string>
#include <vector>

#include "console/layout.h"
#include "platform/terminal/console.h"

// The tool's screen, whose console these tests open.
constexpr ScreenSize TOOL_LAYOUT{LAYOUT_COLUMNS, LAYOUT_ROWS};

// The active screen buffer, opened for reading and writing; the caller closes it.
inline HANDLE active_screen() {
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// The text of `length` cells from (column, row).
inline std::wstring screen_text(int column, int row, int length) {
    const HANDLE screen = active_screen();
    std::wstring text(static_cast<size_t>(length), L'\0');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(length),
                                COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)}, &read);
    CloseHandle(screen);
    text.resize(read);
    return text;
}

// The attributes of `length` cells from (column, row).
inline std::vector<WORD> screen_attributes(int column, int row, int length) {
    const HANDLE screen = active_screen();
    std::vector<WORD> attributes(static_cast<size_t>(length));
    DWORD read = 0;
    ReadConsoleOutputAttribute(screen, attributes.data(), static_cast<DWORD>(length),
                               COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)}, &read);
    CloseHandle(screen);
    attributes.resize(read);
    return attributes;
}

// The part of the screen buffer the window shows.
inline SMALL_RECT shown_area() {
    const HANDLE screen = active_screen();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen, &info);
    CloseHandle(screen);
    return info.srWindow;
}

// The largest window the console could show.
inline COORD largest_window() {
    const HANDLE screen = active_screen();
    const COORD largest = GetLargestConsoleWindowSize(screen);
    CloseHandle(screen);
    return largest;
}

inline int width_of(const SMALL_RECT& area) {
    return area.Right - area.Left + 1;
}
inline int height_of(const SMALL_RECT& area) {
    return area.Bottom - area.Top + 1;
}
