// The consoles of the Linux build: the scripted one, and the terminal console
// on a pseudo-terminal whose other side plays the terminal and the operator.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include "console/layout.h"
#include "platform/terminal/console.h"
#include "platform/terminal/linux/terminal_console.h"
#include "support/console_backends.h"
#include "support/played_terminal.h"
#include "support/signals_blocked.h"

namespace {

constexpr char SYNC[] = "\033]visor-test-sync\a";

// The terminal's side of a pseudo-terminal: reads what the console draws, so
// that drawing never blocks, answers its queries as told, and types bytes as keys.
class PseudoTerminalBackend : public PlayedTerminal {
public:
    PseudoTerminalBackend(Termination& termination, TerminalAnswers answers,
                          uint32_t supported_flags)
        : answers_(answers), supported_flags_(supported_flags) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        winsize size{};
        size.ws_col = 130;
        size.ws_row = 30;
        ioctl(master_, TIOCSWINSZ, &size);
        {
            SignalsBlocked held;  // the signals sent to the tool are the console's
            drain_ = std::thread([this] { drain(); });
        }
        setenv("TERM", "xterm-256color", 1);
        console_ =
            open_terminal_console_on(termination, slave_, slave_, {LAYOUT_COLUMNS, LAYOUT_ROWS});
    }
    ~PseudoTerminalBackend() override {
        close_console();
        stop_.store(true);
        if (drain_.joinable()) drain_.join();
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    bool opened() const { return console_ != nullptr; }

    Console& console() override { return *console_; }
    void press_digit(int digit) override {
        type_keys(std::string(1, static_cast<char>('0' + digit)));
    }
    void press_enter() override { type_keys("\r"); }
    bool send_bytes(const std::string& bytes) override {
        type_keys(bytes);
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
    // The size of the terminal's side, and the signal a terminal sends with
    // it, raised on this thread: its handler has run when this returns.
    bool resize(int columns, int rows) override {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        if (ioctl(master_, TIOCSWINSZ, &size) != 0) return false;
        return raise(SIGWINCH) == 0;
    }
    // Typed bytes reach the terminal's input a little later, and the reader
    // may take them at once: what that thread has read, as the system counts
    // it, tells when it has taken them all. The count starts with the first
    // bytes typed after this, and is taken on the typing thread, since reading
    // the count counts on the thread that reads it.
    void reader_is_this_thread() override {
        reader_ = static_cast<pid_t>(syscall(SYS_gettid));
        read_before_ = -1;
    }
    void wait_until_read() override {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (reader_ != 0 &&
               bytes_read_by(reader_) - read_before_ < typed_.load() - typed_before_ &&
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

    std::vector<std::string> log() override {
        int syncs = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            syncs = static_cast<int>(std::count(log_.begin(), log_.end(), "sync"));
        }
        ssize_t ignored = write(slave_, SYNC, sizeof SYNC - 1);  // after all the console wrote
        (void)ignored;
        wait_for("sync", syncs + 1);
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> entries;
        for (const std::string& e : log_) {
            if (e != "sync") entries.push_back(e);
        }
        return entries;
    }
    bool wait_for(const std::string& entry, int count) override {
        std::unique_lock<std::mutex> lock(mutex_);
        // A generous limit: the entry comes at once, or never.
        return noted_.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::count(log_.begin(), log_.end(), entry) >= count;
        });
    }
    uint32_t flags() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return stack_.empty() ? 0 : stack_.back();
    }
    void close_console() override { console_.reset(); }
    void type_before_next_pop(const std::string& bytes) override {
        std::lock_guard<std::mutex> lock(mutex_);
        before_pop_ = bytes;
    }
    int unread_input() override {
        int queued = 0;
        return ioctl(slave_, FIONREAD, &queued) == 0 ? queued : -1;
    }

private:
    // Bytes from the terminal: the operator's keys, or the replies the drain thread sends.
    void type(const std::string& bytes) {
        const ssize_t written = write(master_, bytes.data(), bytes.size());
        if (written > 0) typed_ += written;
    }
    // The operator's keys, on the test's thread.
    void type_keys(const std::string& bytes) {
        if (reader_ != 0 && read_before_ < 0) {
            read_before_ = bytes_read_by(reader_);
            typed_before_ = typed_.load();
        }
        type(bytes);
    }
    // The bytes thread `thread` of this process has read, from /proc; -1 when unknown.
    static long long bytes_read_by(pid_t thread) {
        const std::string path = "/proc/self/task/" + std::to_string(thread) + "/io";
        std::FILE* io = std::fopen(path.c_str(), "r");
        long long count = -1;
        if (io) {
            if (std::fscanf(io, "rchar: %lld", &count) != 1) count = -1;
            std::fclose(io);
        }
        return count;
    }
    void drain() {
        char buffer[4096];
        while (!stop_.load()) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) return;
            output_.append(buffer, static_cast<size_t>(count));
            take_output();
        }
    }
    // Reads the sequences the console wrote that a terminal would act on.
    void take_output() {
        size_t at = 0;
        for (;;) {
            const size_t start = output_.find('\033', at);
            if (start == std::string::npos || start + 1 >= output_.size()) break;
            if (output_[start + 1] == ']') {
                const size_t end = output_.find('\a', start);
                if (end == std::string::npos) break;
                if (output_.compare(start, end + 1 - start, SYNC) == 0) note("sync");
                if (output_.compare(start, 4, "\033]0;") == 0)
                    note("title set " + output_.substr(start + 4, end - start - 4));
                at = end + 1;
                continue;
            }
            if (output_[start + 1] != '[') {
                at = start + 1;
                continue;
            }
            size_t end = start + 2;
            while (end < output_.size() && output_[end] >= 0x20 && output_[end] <= 0x3F) ++end;
            if (end >= output_.size()) break;  // the rest comes later
            take_sequence(output_.substr(start + 2, end - start - 2), output_[end]);
            at = end + 1;
        }
        output_.erase(0, std::min(at, output_.size()));
    }
    void take_sequence(const std::string& parameters, char final) {
        const bool keyboard = answers_ == TerminalAnswers::KEYBOARD_PROTOCOL;
        // Answered before noted: what the test sends after it sees the note
        // comes after the answer.
        if (final == 'u' && parameters == "?") {
            if (keyboard) type("\033[?" + std::to_string(flags()) + "u");
            note("query");
        } else if (final == 'c' && parameters.empty()) {
            if (answers_ != TerminalAnswers::NOTHING) type("\033[?62;22c");
            note("attributes query");
        } else if (final == 'u' && keyboard && parameters.size() > 1 && parameters[0] == '>') {
            const uint32_t pushed = static_cast<uint32_t>(std::stoul(parameters.substr(1)));
            note("push " + std::to_string(pushed),
                 [&] { stack_.push_back(pushed & supported_flags_); });
        } else if (final == 'u' && keyboard && !parameters.empty() && parameters[0] == '<') {
            note("pop", [&] {
                type(before_pop_);
                before_pop_.clear();
                if (!stack_.empty()) stack_.pop_back();
            });
        } else if (final == 't' && parameters == "22;0") {
            note("title push");
        } else if (final == 't' && parameters == "23;0") {
            note("title pop");
        } else if (parameters == "?1049") {
            if (final == 'h') note("alternate screen");
            if (final == 'l') note("main screen");
        }
    }
    template <typename Change = void (*)()>
    void note(
        const std::string& entry, Change change = [] {}) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            change();
            log_.push_back(entry);
        }
        noted_.notify_all();
    }

    const TerminalAnswers answers_;
    const uint32_t supported_flags_;
    std::string output_;  // read and not yet taken: the drain thread's only
    std::mutex mutex_;
    std::condition_variable noted_;
    std::vector<std::string> log_;
    std::vector<uint32_t> stack_;
    std::string before_pop_;

    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<long long> typed_{0};  // bytes the terminal sent since the start
    pid_t reader_ = 0;
    long long read_before_ = 0;
    long long typed_before_ = 0;
    std::thread drain_;
    std::unique_ptr<Console> console_;
};

}  // namespace

std::unique_ptr<PlayedTerminal> play_terminal(Termination& termination, TerminalAnswers answers,
                                              uint32_t supported_flags) {
    auto backend = std::make_unique<PseudoTerminalBackend>(termination, answers, supported_flags);
    if (!backend->opened()) return nullptr;
    return backend;
}

BackendFactory terminal_backend() {
    return {"terminal", [](Termination& termination) -> std::unique_ptr<ConsoleBackend> {
                return play_terminal(termination, TerminalAnswers::NOTHING);
            }};
}

std::vector<BackendFactory> console_backends() {
    return {scripted_backend(), terminal_backend()};
}
