// A refusal of the command line in a Windows console: the operator's text
// shows as typed whatever the console's code page.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "support/pseudo_console.h"

namespace {

// The output handle is duplicated because fclose on the stream closes the handle under it. The
// pseudo console keeps its own handle for the reads below.
TEST(CommandLineInAConsole, ARefusedValueShowsAsTypedWhateverTheCodePage) {
    PseudoConsole pseudo;
    ASSERT_TRUE(pseudo.ready()) << "no pseudo console: " << pseudo.failure();
    HANDLE handle = nullptr;
    DuplicateHandle(GetCurrentProcess(), pseudo.output(), GetCurrentProcess(), &handle, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    std::FILE* stream = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(handle), 0), "w");
    ASSERT_NE(stream, nullptr);
    const char* const arguments[] = {"visor",
                                     "--z-start",
                                     "0",
                                     "--temperature",
                                     "2\xC3\xA9"
                                     "0",
                                     "--speed",
                                     "300"};
    // The count of 7 covers every argument. The temperature value carries the UTF-8 bytes of one
    // accented character, and it is refused with exit code 2.
    const CommandLine refused = parse_command_line(7, arguments);
    int row = 0;
    // Each code page writes on a fresh row below the previous cursor, so no answer overwrites
    // another. Only the part up to the reason is compared, and it must show the accented character
    // as typed every time.
    for (const UINT code_page : {850u, 1252u, 65001u}) {
        SetConsoleOutputCP(code_page);
        SetConsoleCursorPosition(pseudo.output(), COORD{0, static_cast<SHORT>(row)});
        EXPECT_EQ(answer_command_line(refused, stream, stream), 2);
        const std::wstring expected =
            L"visor: --temperature 2\x00E9"
            L"0: ";
        std::wstring shown(expected.size(), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(pseudo.output(), shown.data(), static_cast<DWORD>(shown.size()),
                                    COORD{0, static_cast<SHORT>(row)}, &read);
        EXPECT_EQ(shown, expected) << code_page;
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(pseudo.output(), &info);
        row = info.dwCursorPosition.Y + 1;
    }
    std::fclose(stream);
}

}  // namespace
