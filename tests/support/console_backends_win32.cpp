// The consoles of the Windows build: the scripted one, and the Windows console
// in a pseudo console whose input the test writes key events into.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "console/layout.h"
#include "platform/terminal/console.h"
#include "platform/terminal/win32/windows_console.h"
#include "support/console_backends.h"
#include "support/pseudo_console.h"

namespace {

class PseudoConsoleBackend : public ConsoleBackend {
public:
    explicit PseudoConsoleBackend(Termination& termination) {
        if (pseudo_.ready())
            console_ = open_console_on(termination, pseudo_.input(), pseudo_.output(),
                                       {LAYOUT_COLUMNS, LAYOUT_ROWS});
    }
    ~PseudoConsoleBackend() override { console_.reset(); }
    bool opened() const { return console_ != nullptr; }

    Console& console() override { return *console_; }
    void press_digit(int digit) override {
        pseudo_.type_key(static_cast<uint16_t>('0' + digit), static_cast<char>('0' + digit));
    }
    void press_enter() override { pseudo_.type_key(VK_RETURN, '\r'); }
    // The records are in the input as soon as they are written; a key is its
    // press and its release.
    void wait_until_pending(int keys) override {
        if (pseudo_.pending() < 2 * keys) ADD_FAILURE() << "keys missing from the console input";
    }
    void end_input() override { pseudo_.close(); }
    // The window over the tool's screen buffer, from its first cell.
    bool resize(int columns, int rows) override {
        const HANDLE screen =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (screen == INVALID_HANDLE_VALUE) return false;
        const SMALL_RECT area{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
        const bool done = SetConsoleWindowInfo(screen, TRUE, &area) != 0;
        CloseHandle(screen);
        return done;
    }
    // The console takes the records one at a time, each once it has looked at the window.
    void wait_until_read() override {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (pseudo_.pending() > 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
    }

private:
    PseudoConsole pseudo_;
    std::unique_ptr<Console> console_;
};

}  // namespace

std::vector<BackendFactory> console_backends() {
    return {
        scripted_backend(),
        {"windows",
         [](Termination& termination) -> std::unique_ptr<ConsoleBackend> {
             auto backend = std::make_unique<PseudoConsoleBackend>(termination);
             if (!backend->opened()) return nullptr;
             return backend;
         }},
    };
}
