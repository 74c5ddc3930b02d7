/*
 * Gives a test process a Windows pseudo console of a chosen size as its own console, so tests can
 * write key records into its input and count the events still pending there. The constructor saves
 * the three standard handles, then calls set_up up to SET_UP_TRIES times, calling undo after each
 * failure and pausing longer before each new try. set_up creates the pseudo console over two
 * pipes, starts a holder process inside it, attaches to that console by the holder's id, then
 * opens CONIN$ and CONOUT$ and makes them the standard handles. undo and the destructor close the
 * console and put the saved handles back, and failure_ keeps the text of the step that failed
 * last.
 */
#include <windows.h>

#include <string>
#include <thread>

#include "support/pseudo_console.h"

namespace {

// The holder sits beside the running executable: for a module path C:\t\tests.exe the last
// separator is kept, giving C:\t\console_holder.exe; with no separator, npos + 1 wraps to 0 and
// only the bare name is returned.
std::wstring holder_path() {
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"console_holder.exe";
}

// Opens an existing console device for reading and writing, shared both ways; a failure gives
// INVALID_HANDLE_VALUE, which set_up tests for.
HANDLE open_console_file(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

struct PseudoConsole::Parts {
    HPCON console = nullptr;
    HANDLE keyboard_side = INVALID_HANDLE_VALUE;  // the console reads this pipe: nothing is sent
    // The standard handles as they were at construction, put back by undo and by the destructor.
    HANDLE saved_input = nullptr;
    HANDLE saved_output = nullptr;
    HANDLE saved_error = nullptr;
    // Set when the process had a console before, so that the destructor attaches to the parent's
    // console again.
    bool had_console = false;
};

namespace {

// Under wine, with other test programs starting and ending in the same wine
// session, a step of the set-up now and then fails for a moment (the holder
// does not start, or the console cannot be joined yet): the set-up is tried
// again, a few times, a little later each time.
constexpr int SET_UP_TRIES = 5;
// The pause grows with each try: 200 ms after the first failure, 400 ms after the second, up to
// 800 ms after the fourth; there is no pause after the fifth.
constexpr DWORD RETRY_PAUSE_MS = 200;

// GetLastError is read here, so this must be called right after the failing call, before any other
// API call replaces the error.
std::string step_failed(const char* step) {
    return std::string(step) + " failed (error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

PseudoConsole::PseudoConsole(short columns, short rows) : parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    p.saved_input = GetStdHandle(STD_INPUT_HANDLE);
    p.saved_output = GetStdHandle(STD_OUTPUT_HANDLE);
    p.saved_error = GetStdHandle(STD_ERROR_HANDLE);
    p.had_console = GetConsoleWindow() != nullptr || GetConsoleCP() != 0;
    // Each failed try is undone, so the next one starts from the saved handles; after the fifth
    // failure failure_ ends with " (5 tries)" and ready_ stays false.
    for (int tries = 1; !ready_; ++tries) {
        ready_ = set_up(columns, rows);
        if (ready_) break;
        undo();
        if (tries == SET_UP_TRIES) {
            failure_ += " (" + std::to_string(tries) + " tries)";
            break;
        }
        Sleep(RETRY_PAUSE_MS * static_cast<DWORD>(tries));
    }
}

void PseudoConsole::undo() {
    // Each handle is reached through its address, so it is both closed and reset to null, and a
    // later destructor does not close it a second time.
    for (void** handle : {&input_, &output_}) {
        if (*handle && *handle != INVALID_HANDLE_VALUE) CloseHandle(*handle);
        *handle = nullptr;
    }
    standard_output_ = nullptr;
    close();
    Parts& p = *parts_;
    SetStdHandle(STD_INPUT_HANDLE, p.saved_input);
    SetStdHandle(STD_OUTPUT_HANDLE, p.saved_output);
    SetStdHandle(STD_ERROR_HANDLE, p.saved_error);
}

// The process joins a console by the id of a process in it: a holder started
// in the pseudo console keeps it until this process is in.
bool PseudoConsole::set_up(short columns, short rows) {
    Parts& p = *parts_;
    HANDLE console_input = nullptr, console_output = nullptr, screen_side = nullptr;
    // The console reads console_input, and keyboard_side is kept in Parts until
    // close_with_this_process_in_it closes it; on failure it is reset to INVALID_HANDLE_VALUE so
    // that closing skips it.
    if (!CreatePipe(&console_input, &p.keyboard_side, nullptr, 0)) {
        p.keyboard_side = INVALID_HANDLE_VALUE;
        failure_ = step_failed("CreatePipe (keyboard)");
        return false;
    }
    if (!CreatePipe(&screen_side, &console_output, nullptr, 0)) {
        CloseHandle(console_input);
        failure_ = step_failed("CreatePipe (screen)");
        return false;
    }
    const HRESULT made =
        CreatePseudoConsole(COORD{columns, rows}, console_input, console_output, 0, &p.console);
    // This process no longer needs the console's ends of the two pipes once the console is
    // created, whether or not creation worked.
    CloseHandle(console_input);
    CloseHandle(console_output);
    if (FAILED(made)) {
        p.console = nullptr;
        CloseHandle(screen_side);
        failure_ = "CreatePseudoConsole failed (result " + std::to_string(made) + ")";
        return false;
    }
    // Until the console closes, its drawing is read so that it never waits for room.
    std::thread([screen_side] {
        char buffer[4096];
        DWORD n = 0;
        // The loop ends when ReadFile fails or returns 0 bytes, which happens once the console's
        // end of the screen pipe goes.
        while (ReadFile(screen_side, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        }
        CloseHandle(screen_side);
    }).detach();

    // Both holder pipes are made inheritable; the two ends kept here are then made
    // non-inheritable, so the holder owns none of them and closing to_holder ends its input.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE holder_in = nullptr, to_holder = nullptr, holder_out = nullptr, from_holder = nullptr;
    CreatePipe(&holder_in, &to_holder, &inherited, 0);
    CreatePipe(&from_holder, &holder_out, &inherited, 0);
    SetHandleInformation(to_holder, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(from_holder, HANDLE_FLAG_INHERIT, 0);
    SIZE_T size = 0;
    // The first call, with no list, only reports the size needed for two attributes; the second
    // builds the list in storage of that size.
    InitializeProcThreadAttributeList(nullptr, 2, 0, &size);
    std::string list_storage(size, '\0');
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
    InitializeProcThreadAttributeList(list, 2, 0, &size);
    UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, p.console,
                              sizeof p.console, nullptr, nullptr);
    // The handle list limits what the holder inherits to its own two pipe ends.
    HANDLE holder_handles[] = {holder_in, holder_out};
    UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, holder_handles,
                              sizeof holder_handles, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = holder_in;
    startup.StartupInfo.hStdOutput = holder_out;
    startup.StartupInfo.hStdError = holder_out;
    startup.lpAttributeList = list;
    // The path is quoted so that one containing spaces is still one program name.
    std::wstring command = L"\"" + holder_path() + L"\"";
    PROCESS_INFORMATION holder{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                        EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                        &startup.StartupInfo, &holder);
    DeleteProcThreadAttributeList(list);
    // Closing this process's copies of the holder's ends leaves the holder as their only owner, so
    // reading from_holder sees the pipe end when the holder exits.
    CloseHandle(holder_in);
    CloseHandle(holder_out);
    if (!started) failure_ = step_failed("starting console_holder.exe");
    if (started) {
        // The holder's byte says it is in the console; its end of the pipe
        // closing first says it ended without.
        char said = 0;
        DWORD n = 0;
        if (ReadFile(from_holder, &said, 1, &n, nullptr) && n == 1) {
            // Any current console is dropped first, since AttachConsole cannot join one while the
            // process already has a console.
            FreeConsole();
            attached_ = AttachConsole(holder.dwProcessId) != 0;
            if (!attached_) failure_ = step_failed("AttachConsole");
        } else {
            failure_ = step_failed("console_holder.exe's ready byte");
        }
        CloseHandle(to_holder);  // the holder goes
        // Waiting for the holder to end means no holder process outlives this step.
        WaitForSingleObject(holder.hProcess, INFINITE);
        CloseHandle(holder.hProcess);
        CloseHandle(holder.hThread);
    } else {
        CloseHandle(to_holder);
    }
    CloseHandle(from_holder);
    if (!attached_) return false;

    // standard_output_ is the standard output as it stands right after attaching, before CONOUT$
    // replaces it.
    standard_output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    input_ = open_console_file(L"CONIN$");
    output_ = open_console_file(L"CONOUT$");
    // On this failure the constructor's undo closes whichever of the two did open.
    if (input_ == INVALID_HANDLE_VALUE || output_ == INVALID_HANDLE_VALUE) {
        failure_ = step_failed("opening CONIN$ or CONOUT$");
        return false;
    }
    SetStdHandle(STD_INPUT_HANDLE, input_);
    SetStdHandle(STD_OUTPUT_HANDLE, output_);
    SetStdHandle(STD_ERROR_HANDLE, output_);
    // Clears any message left by an earlier failed try.
    failure_.clear();
    return true;
}

// Unlike undo, the destructor also attaches again to the parent's console when the process had a
// console before.
PseudoConsole::~PseudoConsole() {
    close();
    for (void* handle : {input_, output_}) {
        if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    Parts& p = *parts_;
    SetStdHandle(STD_INPUT_HANDLE, p.saved_input);
    SetStdHandle(STD_OUTPUT_HANDLE, p.saved_output);
    SetStdHandle(STD_ERROR_HANDLE, p.saved_error);
    if (p.had_console) AttachConsole(ATTACH_PARENT_PROCESS);
}

namespace {

// The press and the release of a key, without their character.
void key_records(uint16_t virtual_key, INPUT_RECORD (&records)[2]) {
    // records[0] is the press and records[1] the release, each with a repeat count of 1 and every
    // other field zeroed.
    for (int i = 0; i < 2; ++i) {
        records[i] = INPUT_RECORD{};
        records[i].EventType = KEY_EVENT;
        KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        key.bKeyDown = i == 0;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = virtual_key;
    }
}

}  // namespace

void PseudoConsole::type_key(uint16_t virtual_key, char character) {
    INPUT_RECORD records[2];
    key_records(virtual_key, records);
    // AsciiChar and UnicodeChar share a union, so this sets the narrow form, and
    // WriteConsoleInputA writes it.
    for (INPUT_RECORD& record : records) record.Event.KeyEvent.uChar.AsciiChar = character;
    DWORD written = 0;
    WriteConsoleInputA(input_, records, 2, &written);
}

void PseudoConsole::type_unicode_key(uint16_t virtual_key, wchar_t character) {
    INPUT_RECORD records[2];
    key_records(virtual_key, records);
    for (INPUT_RECORD& record : records) record.Event.KeyEvent.uChar.UnicodeChar = character;
    DWORD written = 0;
    WriteConsoleInputW(input_, records, 2, &written);
}

// Counts the events nobody has read yet: after one type_key with no reader, this gives 2.
int PseudoConsole::pending() const {
    DWORD count = 0;
    GetNumberOfConsoleInputEvents(input_, &count);
    return static_cast<int>(count);
}

void PseudoConsole::close() {
    // The console is freed only while attached, and attached_ is cleared so that a second close
    // does not free it again.
    if (attached_) FreeConsole();
    attached_ = false;
    close_with_this_process_in_it();
}

void PseudoConsole::close_with_this_process_in_it() {
    Parts& p = *parts_;
    // Each handle is reset after closing, so undo followed by the destructor closes nothing twice.
    if (p.console) ClosePseudoConsole(p.console);
    p.console = nullptr;
    if (p.keyboard_side != INVALID_HANDLE_VALUE) CloseHandle(p.keyboard_side);
    p.keyboard_side = INVALID_HANDLE_VALUE;
}
