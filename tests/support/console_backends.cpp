/*
 * Gives every build a console backend over the scripted console: a digit press queues the digit as
 * text and Enter queues a newline, while waiting and ending input do nothing.
 */
#include <memory>
#include <string>

#include "support/console_backends.h"
#include "support/scripted_console.h"

namespace {

class ScriptedBackend : public ConsoleBackend {
public:
    Console& console() override { return console_; }
    void press_digit(int digit) override { console_.queue_text(std::to_string(digit).c_str()); }
    void press_enter() override { console_.queue_text("\n"); }
    void wait_until_pending(int) override {}
    void end_input() override {}

private:
    ScriptedConsole console_;
};

}  // namespace

BackendFactory scripted_backend() {
    // The scripted backend takes no part in termination, so the factory ignores the Termination it
    // is given.
    return {"scripted", [](Termination&) { return std::make_unique<ScriptedBackend>(); }};
}
