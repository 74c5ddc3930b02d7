// echo_keys [LINES]: a small console program on which the end-to-end harness of
// the Windows build proves itself. It sets up its console as the tool does
// (ISO 8859-1 code pages, hidden cursor), reads console input records one at a
// time and shows each one at fixed places of the screen buffer.
//
// Screen (column, row):
//   (0, 0)  "echo_keys prêt" (ISO 8859-1), attribute 7
//   (1, 1)  a space with attribute 0x0c07, (3, 1) "ab" with attribute 6
//   (0, 2)  "records N batch B": how many records were read, and the largest
//           number of them that one read returned (it asks for up to 8)
//   (0, 3 + N % 8) for the record N (from 0): "KEY D VK CHAR SCAN STATE" in hex,
//           D being 1 for a press and 0 for a release, or "OTHER TYPE"
//   (0, 12) the printable characters of the key presses so far, as received
// After a press of Enter (virtual key 0x0d) the next record is read at once, as
// the tool takes the release of Enter. The third press of Enter writes LINES lines (default 0) to
// "echo_keys.out.tmp", showing "line N" at (0, 13) every 1000 lines, renames it
// to "echo_keys.out" and shows "written echo_keys.out" at (0, 14).
// A press of virtual key 0x51 (Q) ends the program with its character's code as
// exit code. A console control event (Ctrl+C, Ctrl+Break, closing) removes the
// temporary file and ends the program with exit code STATUS_CONTROL_C_EXIT.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr WORD TEXT = 7;
constexpr char TEMPORARY[] = "echo_keys.out.tmp";
constexpr char FINAL[] = "echo_keys.out";

HANDLE screen = INVALID_HANDLE_VALUE;

void put(int column, int row, const std::string& text, WORD attribute = TEXT) {
    DWORD done = 0;
    const COORD at{static_cast<SHORT>(column), static_cast<SHORT>(row)};
    WriteConsoleOutputCharacterA(screen, text.data(), static_cast<DWORD>(text.size()), at, &done);
    FillConsoleOutputAttribute(screen, attribute, static_cast<DWORD>(text.size()), at, &done);
}

// Ends the program as the tool does on a control event: the temporary file
// removed, exit code STATUS_CONTROL_C_EXIT. (The system's own handler would end
// it with that code on Windows, but with 0 under wine 8.)
BOOL WINAPI on_control_event(DWORD) {
    DeleteFileA(TEMPORARY);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

void clear_screen() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(screen, &info);
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterA(screen, ' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(screen, TEXT, cells, COORD{0, 0}, &done);
}

// Writes the output file as the tool does: under a temporary name, renamed when complete.
void write_output(unsigned long lines) {
    // Shared for deletion, so that the control handler can remove it while it is open.
    const HANDLE file = CreateFileA(TEMPORARY, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    for (unsigned long i = 1; i <= lines; ++i) {
        char line[32];
        const int length = std::snprintf(line, sizeof line, "line %lu\n", i);
        DWORD done = 0;
        WriteFile(file, line, static_cast<DWORD>(length), &done, nullptr);
        if (i % 1000 == 0) put(0, 13, std::string(line, static_cast<size_t>(length - 1)));
    }
    CloseHandle(file);
    MoveFileExA(TEMPORARY, FINAL, MOVEFILE_REPLACE_EXISTING);
    put(0, 14, std::string("written ") + FINAL);
}

std::string describe(const INPUT_RECORD& record) {
    char text[64];
    if (record.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        std::snprintf(text, sizeof text, "KEY %d %02x %02x %04x %08lx", key.bKeyDown ? 1 : 0,
                      key.wVirtualKeyCode, static_cast<unsigned char>(key.uChar.AsciiChar),
                      key.wVirtualScanCode, key.dwControlKeyState);
    } else {
        std::snprintf(text, sizeof text, "OTHER %u", record.EventType);
    }
    return text;
}

constexpr DWORD BATCH = 8;
INPUT_RECORD batch[BATCH];
DWORD batch_size = 0;
DWORD batch_next = 0;
DWORD largest_batch = 0;
unsigned long records_read = 0;

// Takes the next record, reading up to eight at a time as they come, and shows
// it with the count so far and the largest number of records one read returned.
// False when input fails.
bool read_record(HANDLE input, INPUT_RECORD* record) {
    while (batch_next == batch_size) {
        batch_next = 0;
        if (!ReadConsoleInputA(input, batch, BATCH, &batch_size)) return false;
        if (batch_size > largest_batch) largest_batch = batch_size;
    }
    *record = batch[batch_next++];
    put(0, 3 + static_cast<int>(records_read % 8), describe(*record));
    ++records_read;
    put(0, 2,
        "records " + std::to_string(records_read) + " batch " + std::to_string(largest_batch));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned long lines = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 0;
    SetConsoleTitleA("echo_keys");
    SetConsoleCP(28591);
    SetConsoleOutputCP(28591);
    SetConsoleCtrlHandler(on_control_event, TRUE);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    screen = GetStdHandle(STD_OUTPUT_HANDLE);
    const CONSOLE_CURSOR_INFO hidden{1, FALSE};
    SetConsoleCursorInfo(screen, &hidden);
    clear_screen();
    put(0, 0, "echo_keys pr\xEAt");
    put(1, 1, " ", 0x0C07);
    put(3, 1, "ab", 6);
    put(0, 2, "records 0 batch 0");

    std::string typed;
    int enters = 0;
    INPUT_RECORD record;
    while (read_record(input, &record)) {
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
        const KEY_EVENT_RECORD key = record.Event.KeyEvent;
        if (key.wVirtualKeyCode == 0x51) return static_cast<unsigned char>(key.uChar.AsciiChar);
        if (static_cast<unsigned char>(key.uChar.AsciiChar) >= 0x20) {
            typed += key.uChar.AsciiChar;
            put(0, 12, typed);
        }
        if (key.wVirtualKeyCode == VK_RETURN) {
            // As the tool does after an accepted entry: the release of Enter is
            // read before anything else is done.
            if (!read_record(input, &record)) break;
            if (++enters == 3) write_output(lines);
        }
    }
    return 1;
}
