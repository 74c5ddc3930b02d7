#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Console;
class Termination;

// One console implementation under test, with the means to act as its operator.
class ConsoleBackend {
public:
    virtual ~ConsoleBackend() = default;
    virtual Console& console() = 0;
    // The operator presses a digit key of the main block, then Enter.
    virtual void press_digit(int digit) = 0;
    virtual void press_enter() = 0;
    // Returns once `keys` key presses have reached the console's input, so that
    // what follows sees them pending.
    virtual void wait_until_pending(int keys) = 0;
    // No input will ever come again.
    virtual void end_input() = 0;
    // The terminal sends `bytes` as input, as it does for its keys and its
    // replies; false for a console that takes no bytes.
    virtual bool send_bytes(const std::string& bytes) {
        (void)bytes;
        return false;
    }
    // The operator makes the terminal or the window `columns` x `rows`;
    // false for a console that has no size.
    virtual bool resize(int columns, int rows) {
        (void)columns;
        (void)rows;
        return false;
    }
    // The console is read on the calling thread from now on.
    virtual void reader_is_this_thread() {}
    // Returns once the console has read every key typed so far (on the thread
    // that reader_is_this_thread named, where it matters).
    virtual void wait_until_read() {}
};

struct BackendFactory {
    std::string name;
    std::function<std::unique_ptr<ConsoleBackend>(Termination&)> make;
};

// The backends of this build: the scripted console, and the system's own.
std::vector<BackendFactory> console_backends();

// The scripted console, which every build has.
BackendFactory scripted_backend();
// The terminal console on a pseudo-terminal: the Linux build only.
BackendFactory terminal_backend();
