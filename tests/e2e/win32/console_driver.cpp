// console_driver: drives a console program from outside, as the end-to-end
// tests of the Windows build need it. It attaches to the console of a running
// process and types exact key records into it, reads its screen buffer, and
// sends it console control events.
//
//   console_driver find NAME
//       Prints the id of every running process whose executable is NAME (case
//       ignored), one a line; exit code 1 when there is none.
//   console_driver PID ACTION...
//       Attaches to the console of process PID and does the actions in order:
//     key VK[:CHAR[:SCAN[:STATE]]]...
//         For each key: writes its press record, waits until the console input
//         is empty again, then the same for its release. CHAR is the character
//         code (a byte of the console's input code page), SCAN the scan code,
//         STATE the control-key state. Without CHAR and SCAN the key's own
//         character and scan code on a US layout are used.
//     press VK[:CHAR[:SCAN[:STATE]]]  / release ...
//         Only the press record, or only the release record, then the wait.
//     keys-at-once VK[:CHAR[:SCAN[:STATE]]]...
//         The press and the release records of every key in one write, as a
//         paste or a remote tool sends them, then one wait for them all.
//     timeout SECONDS
//         How long the waits of the following actions may take (default 20).
//     dump
//         The screen buffer's characters, one line per row, in UTF-8.
//     attrs
//         The screen buffer's attributes, one line per row, "%04x" per cell.
//     info
//         Buffer size, cursor, current attribute, code pages, the window's
//         part of the buffer (left top right bottom), the largest window the
//         console allows, the console window's style ("none" without a
//         window) and title, one "name values" a line.
//     ctrl-c / ctrl-break
//         Sends the control event to every process attached to the console.
//     wait-exit
//         Waits for the process to end and prints "exit CODE" (unsigned decimal).
//     alive
//         Prints "running", or "exit CODE" when the process has ended.
//   Exit code: 0 done, 2 usage, 3 no such process or console, 4 the process did
//   not end in time, 5 the console did not read the input in time.
//
// The driver must not have a console of its own to attach to another one, so it
// frees the one it was started with. Its results go to the standard output it
// was started with, kept aside before the console changes: redirect it to a
// pipe or a file, since a console it came with is gone.
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int EXIT_USAGE = 2;
constexpr int EXIT_NO_CONSOLE = 3;
constexpr int EXIT_STILL_RUNNING = 4;
constexpr int EXIT_INPUT_NOT_READ = 5;

HANDLE result_output = INVALID_HANDLE_VALUE;

// Writes text to the standard output the driver was started with.
void emit(const std::string& text) {
    // A write may take only part of the text: the rest goes in further writes.
    size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!WriteFile(result_output, text.data() + done, static_cast<DWORD>(text.size() - done),
                       &written, nullptr) ||
            written == 0) {
            return;
        }
        done += written;
    }
}

// Prints an error on standard error and returns `code`.
int complain(int code, const char* format, const char* detail = "") {
    std::fprintf(stderr, "console_driver: ");
    std::fprintf(stderr, format, detail);
    std::fprintf(stderr, " (error %lu)\n", GetLastError());
    return code;
}

bool parse_number(const char* text, unsigned long* value) {
    char* end = nullptr;
    *value = std::strtoul(text, &end, 0);
    return end != text && *end == 0;
}

// The character a US keyboard gives for the key, unshifted, for records that
// name only a virtual-key code.
char us_character(WORD vk) {
    if (vk >= 0x30 && vk <= 0x39) return static_cast<char>(vk);
    if (vk >= 0x41 && vk <= 0x5A) return static_cast<char>(vk - 0x41 + 'a');
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<char>(vk - VK_NUMPAD0 + '0');
    switch (vk) {
        case VK_BACK: return '\b';
        case VK_TAB: return '\t';
        case VK_RETURN: return '\r';
        case VK_ESCAPE: return 0x1B;
        case VK_SPACE: return ' ';
        case VK_MULTIPLY: return '*';
        case VK_ADD: return '+';
        case VK_SUBTRACT: return '-';
        case VK_DECIMAL: return '.';
        case VK_DIVIDE: return '/';
        case VK_OEM_COMMA: return ',';
        case VK_OEM_MINUS: return '-';
        case VK_OEM_PERIOD: return '.';
        default: return 0;
    }
}

// One key as given on the command line: VK[:CHAR[:SCAN[:STATE]]].
bool parse_key(const char* text, KEY_EVENT_RECORD* key) {
    unsigned long fields[4] = {0, 0, 0, 0};
    int count = 0;
    std::string rest = text;
    while (count < 4) {
        const size_t colon = rest.find(':');
        if (!parse_number(rest.substr(0, colon).c_str(), &fields[count])) return false;
        ++count;
        if (colon == std::string::npos) break;
        rest = rest.substr(colon + 1);
        if (count == 4) return false;
    }
    if (fields[0] > 0xFF || fields[1] > 0xFF || fields[2] > 0xFFFF) return false;
    *key = KEY_EVENT_RECORD{};
    key->wRepeatCount = 1;
    key->wVirtualKeyCode = static_cast<WORD>(fields[0]);
    key->uChar.AsciiChar =
        count > 1 ? static_cast<char>(fields[1]) : us_character(key->wVirtualKeyCode);
    key->wVirtualScanCode = count > 2
                                ? static_cast<WORD>(fields[2])
                                : static_cast<WORD>(MapVirtualKeyA(fields[0], MAPVK_VK_TO_VSC));
    key->dwControlKeyState = count > 3 ? fields[3] : 0;
    return true;
}

// The attached console and the process it was reached through.
struct Target {
    DWORD pid = 0;
    HANDLE process = nullptr;
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    DWORD wait_ms = 20000;
};

bool process_ended(const Target& target) {
    return WaitForSingleObject(target.process, 0) == WAIT_OBJECT_0;
}

// Waits until the console input queue is empty: the program has read (or
// flushed) everything written so far. Also done when the program has ended.
bool wait_input_read(const Target& target) {
    const ULONGLONG deadline = GetTickCount64() + target.wait_ms;
    for (;;) {
        DWORD pending = 0;
        if (!GetNumberOfConsoleInputEvents(target.input, &pending) || pending == 0) return true;
        if (process_ended(target)) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(1);
    }
}

// Writes one key record, pressed or released, and waits for it to be read.
bool write_key(const Target& target, KEY_EVENT_RECORD key, bool down) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent = key;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    DWORD written = 0;
    if (!WriteConsoleInputA(target.input, &record, 1, &written) || written != 1) {
        // A program that has just ended on the press takes no release.
        return process_ended(target);
    }
    return wait_input_read(target);
}

// Writes the press and release records of `keys` at once and waits for them to be read.
bool write_keys_at_once(const Target& target, const std::vector<KEY_EVENT_RECORD>& keys) {
    std::vector<INPUT_RECORD> records;
    for (const KEY_EVENT_RECORD& key : keys) {
        for (const BOOL down : {TRUE, FALSE}) {
            INPUT_RECORD& record = records.emplace_back();
            record.EventType = KEY_EVENT;
            record.Event.KeyEvent = key;
            record.Event.KeyEvent.bKeyDown = down;
        }
    }
    DWORD written = 0;
    const DWORD count = static_cast<DWORD>(records.size());
    if (!WriteConsoleInputA(target.input, records.data(), count, &written) || written != count)
        return process_ended(target);
    return wait_input_read(target);
}

std::string to_utf8(const wchar_t* text, int length) {
    if (length == 0) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

bool buffer_size(const Target& target, COORD* size) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(target.output, &info)) return false;
    *size = info.dwSize;
    return true;
}

// Every row of the screen buffer as text, full width.
int dump_text(const Target& target) {
    COORD size;
    if (!buffer_size(target, &size)) return complain(EXIT_NO_CONSOLE, "no screen buffer%s");
    std::vector<wchar_t> row(static_cast<size_t>(size.X));
    std::string text;
    for (SHORT y = 0; y < size.Y; ++y) {
        DWORD read = 0;
        if (!ReadConsoleOutputCharacterW(target.output, row.data(), size.X, COORD{0, y}, &read)) {
            return complain(EXIT_NO_CONSOLE, "cannot read the screen buffer%s");
        }
        text += to_utf8(row.data(), static_cast<int>(read)) + "\n";
    }
    emit(text);
    return 0;
}

// Every row of the screen buffer as attributes, four hexadecimal digits a cell.
int dump_attributes(const Target& target) {
    COORD size;
    if (!buffer_size(target, &size)) return complain(EXIT_NO_CONSOLE, "no screen buffer%s");
    std::vector<WORD> row(static_cast<size_t>(size.X));
    std::string text;
    for (SHORT y = 0; y < size.Y; ++y) {
        DWORD read = 0;
        if (!ReadConsoleOutputAttribute(target.output, row.data(), size.X, COORD{0, y}, &read)) {
            return complain(EXIT_NO_CONSOLE, "cannot read the screen attributes%s");
        }
        for (DWORD x = 0; x < read; ++x) {
            char cell[8];
            std::snprintf(cell, sizeof cell, x == 0 ? "%04x" : " %04x", row[x]);
            text += cell;
        }
        text += "\n";
    }
    emit(text);
    return 0;
}

int dump_info(const Target& target) {
    CONSOLE_SCREEN_BUFFER_INFO buffer;
    CONSOLE_CURSOR_INFO cursor;
    if (!GetConsoleScreenBufferInfo(target.output, &buffer) ||
        !GetConsoleCursorInfo(target.output, &cursor)) {
        return complain(EXIT_NO_CONSOLE, "no screen buffer%s");
    }
    wchar_t title[512];
    const DWORD title_length = GetConsoleTitleW(title, 512);
    const COORD largest = GetLargestConsoleWindowSize(target.output);
    const HWND window = GetConsoleWindow();
    char style[16] = "none";
    if (window) {
        std::snprintf(style, sizeof style, "%08lx",
                      static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)));
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  "size %d %d\ncursor %d %d\ncursor_visible %d\ncursor_size %lu\n"
                  "attribute %04x\ncodepage %u %u\nwindow %d %d %d %d\nlargest %d %d\n"
                  "window_style %s\ntitle ",
                  buffer.dwSize.X, buffer.dwSize.Y, buffer.dwCursorPosition.X,
                  buffer.dwCursorPosition.Y, cursor.bVisible ? 1 : 0, cursor.dwSize,
                  buffer.wAttributes, GetConsoleCP(), GetConsoleOutputCP(), buffer.srWindow.Left,
                  buffer.srWindow.Top, buffer.srWindow.Right, buffer.srWindow.Bottom, largest.X,
                  largest.Y, style);
    emit(text + to_utf8(title, static_cast<int>(title_length)) + "\n");
    return 0;
}

// The driver is attached to the console too: it lets the event pass by.
BOOL WINAPI ignore_control_event(DWORD) {
    return TRUE;
}

// True under wine, whose ntdll has an export of its own for its version.
bool under_wine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Sends the event to every process attached to the console, as group 0 means
// on Windows. Wine reads group 0 as the sender's own group, which holds only
// the driver: there the target's group is named, which a process started from
// a Unix shell has to itself under its own id.
int send_control_event(const Target& target, DWORD event) {
    SetConsoleCtrlHandler(ignore_control_event, TRUE);
    if (!GenerateConsoleCtrlEvent(event, under_wine() ? target.pid : 0)) {
        return complain(EXIT_NO_CONSOLE, "cannot send the control event%s");
    }
    return 0;
}

std::string exit_line(const Target& target) {
    DWORD code = 0;
    GetExitCodeProcess(target.process, &code);
    return "exit " + std::to_string(code) + "\n";
}

int wait_exit(const Target& target) {
    if (WaitForSingleObject(target.process, target.wait_ms) != WAIT_OBJECT_0) {
        emit("running\n");
        return EXIT_STILL_RUNNING;
    }
    emit(exit_line(target));
    return 0;
}

int find_processes(const char* name) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return complain(EXIT_NO_CONSOLE, "no process list%s");
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    std::string found;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        if (_stricmp(entry.szExeFile, name) == 0)
            found += std::to_string(entry.th32ProcessID) + "\n";
    }
    CloseHandle(snapshot);
    emit(found);
    return found.empty() ? 1 : 0;
}

// Runs the actions from argv[2] on; returns the driver's exit code.
int run_actions(Target& target, int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        const std::string action = argv[i];
        int result = 0;
        if (action == "key" || action == "press" || action == "release") {
            if (i + 1 >= argc) return complain(EXIT_USAGE, "%s needs a key", argv[i]);
            // Every following argument that reads as a key belongs to this action.
            for (KEY_EVENT_RECORD key; i + 1 < argc && parse_key(argv[i + 1], &key); ++i) {
                bool ok = true;
                if (action != "release") ok = write_key(target, key, true);
                if (ok && action != "press") ok = write_key(target, key, false);
                if (!ok)
                    return complain(EXIT_INPUT_NOT_READ, "key %s not read in time", argv[i + 1]);
            }
        } else if (action == "keys-at-once") {
            std::vector<KEY_EVENT_RECORD> keys;
            for (KEY_EVENT_RECORD key; i + 1 < argc && parse_key(argv[i + 1], &key); ++i)
                keys.push_back(key);
            if (keys.empty()) return complain(EXIT_USAGE, "keys-at-once needs keys%s");
            if (!write_keys_at_once(target, keys))
                return complain(EXIT_INPUT_NOT_READ, "keys not read in time%s");
        } else if (action == "timeout") {
            unsigned long seconds = 0;
            if (i + 1 >= argc || !parse_number(argv[i + 1], &seconds)) {
                return complain(EXIT_USAGE, "timeout needs seconds%s");
            }
            target.wait_ms = static_cast<DWORD>(seconds * 1000);
            ++i;
        } else if (action == "dump") {
            result = dump_text(target);
        } else if (action == "attrs") {
            result = dump_attributes(target);
        } else if (action == "info") {
            result = dump_info(target);
        } else if (action == "ctrl-c") {
            result = send_control_event(target, CTRL_C_EVENT);
        } else if (action == "ctrl-break") {
            result = send_control_event(target, CTRL_BREAK_EVENT);
        } else if (action == "wait-exit") {
            result = wait_exit(target);
        } else if (action == "alive") {
            emit(process_ended(target) ? exit_line(target) : "running\n");
        } else {
            return complain(EXIT_USAGE, "unknown action or bad key: %s", argv[i]);
        }
        if (result != 0) return result;
    }
    return 0;
}

int attach_and_run(int argc, char** argv) {
    unsigned long pid = 0;
    if (!parse_number(argv[1], &pid)) return complain(EXIT_USAGE, "not a process id: %s", argv[1]);
    Target target;
    target.pid = pid;
    // Opened before anything is done, so that the exit code stays readable
    // after the process has ended.
    target.process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!target.process) return complain(EXIT_NO_CONSOLE, "no process %s", argv[1]);
    FreeConsole();
    if (!AttachConsole(pid)) {
        // A process that has just ended has no console left to attach to.
        if (process_ended(target) && argc == 3 && std::strcmp(argv[2], "wait-exit") == 0) {
            return wait_exit(target);
        }
        return complain(EXIT_NO_CONSOLE, "cannot attach to the console of process %s", argv[1]);
    }
    target.input =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    target.output =
        CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (target.input == INVALID_HANDLE_VALUE || target.output == INVALID_HANDLE_VALUE) {
        return complain(EXIT_NO_CONSOLE, "cannot open the console of process %s", argv[1]);
    }
    const int result = run_actions(target, argc, argv);
    FreeConsole();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    // Kept before the console changes: attaching may replace the standard handles.
    result_output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (argc == 3 && std::strcmp(argv[1], "find") == 0) return find_processes(argv[2]);
    if (argc < 3) {
        std::fprintf(stderr, "usage: console_driver find NAME | console_driver PID ACTION...\n");
        return EXIT_USAGE;
    }
    return attach_and_run(argc, argv);
}
