// The consoles of the Linux build: the scripted one, and the terminal console
// on a pseudo-terminal whose other side plays the terminal and the operator.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/console.h"
#include "platform/posix/terminal_console.h"
#include "support/console_backends.h"

namespace {

// The terminal's side of a pseudo-terminal: reads and drops what the console
// draws, so that drawing never blocks, and types bytes as keys.
class PseudoTerminalBackend : public ConsoleBackend {
public:
    explicit PseudoTerminalBackend(Termination& termination) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        winsize size{};
        size.ws_col = 130;
        size.ws_row = 30;
        ioctl(master_, TIOCSWINSZ, &size);
        drain_ = std::thread([this] { drain(); });
        setenv("TERM", "xterm-256color", 1);
        console_ = open_terminal_console_on(termination, slave_, slave_);
    }
    ~PseudoTerminalBackend() override {
        console_.reset();
        stop_.store(true);
        if (drain_.joinable()) drain_.join();
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    bool opened() const { return console_ != nullptr; }

    Console& console() override { return *console_; }
    void press_digit(int digit) override { type(std::string(1, static_cast<char>('0' + digit))); }
    void press_enter() override { type("\r"); }
    bool send_bytes(const std::string& bytes) override {
        type(bytes);
        return true;
    }
    void wait_until_pending(int keys) override {
        // Typed bytes reach the terminal's input queue a little later.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int queued = 0;
        while (ioctl(slave_, FIONREAD, &queued) == 0 && queued < keys &&
               std::chrono::steady_clock::now() < limit) {
            std::this_thread::yield();
        }
    }
    void end_input() override {
        // The terminal goes away: its side closes, and the console reads the end.
        stop_.store(true);
        drain_.join();
        close(master_);
        master_ = -1;
    }

private:
    void type(const std::string& bytes) {
        ssize_t ignored = write(master_, bytes.data(), bytes.size());
        (void)ignored;
    }
    void drain() {
        char buffer[4096];
        while (!stop_.load()) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0 && read(master_, buffer, sizeof buffer) <= 0) return;
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::thread drain_;
    std::unique_ptr<Console> console_;
};

}  // namespace

BackendFactory terminal_backend() {
    return {"terminal", [](Termination& termination) -> std::unique_ptr<ConsoleBackend> {
                auto backend = std::make_unique<PseudoTerminalBackend>(termination);
                if (!backend->opened()) return nullptr;
                return backend;
            }};
}

std::vector<BackendFactory> console_backends() {
    return {scripted_backend(), terminal_backend()};
}
