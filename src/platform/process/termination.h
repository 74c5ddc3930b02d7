#pragma once

#include <atomic>
#include <string>

// What happens when the run is ended from outside: by a signal on Linux (each
// one that would otherwise end the process: SIGINT, SIGTERM, SIGHUP, SIGUSR1,
// SIGXCPU, the real-time signals and so on), by a console control event on
// Windows (Ctrl+C, Ctrl+Break, closing the window, log-off, shut-down). Every
// cleanup registered at that moment runs, the latest first, and the process
// ends with the system's exit code for it (128 + the signal's number on Linux,
// 0xC000013A on Windows). Once the run is complete (complete_on_termination),
// it ends instead as a complete run does, with its result and exit code 0.
//
// Running out of memory ends the run the same way, on any thread: the cleanups
// run, "Out of memory." is printed and the exit code is 1.
class Termination {
public:
    // A cleanup. On Linux it runs inside a signal handler, so it may only make
    // async-signal-safe calls, and it must never block.
    using Action = void (*)(void* context);

    // Keeps one cleanup registered while it lives; only its owner clears it.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration() { clear(); }

        // Unregisters the cleanup; nothing when it is not registered.
        void clear();

    private:
        friend class Termination;
        Registration(Termination* owner, int slot) : owner_(owner), slot_(slot) {}
        Termination* owner_ = nullptr;
        int slot_ = 0;
    };

    static constexpr int CAPACITY = 8;

    // Installs the handlers. One instance at a time, created by the program's
    // entry before anything registers and kept to the end.
    Termination();
    // Puts back the handlers that were there before.
    ~Termination();
    Termination(const Termination&) = delete;
    Termination& operator=(const Termination&) = delete;

    // Registers `action(context)` for termination. Not registered when every
    // place is taken.
    Registration add(Action action, void* context);

    // Runs every registered cleanup, the latest first: what the handlers do
    // before they end the process.
    void run_cleanups();

    // The instance in force, or null: what the handlers reach.
    static Termination* active();

    // From now on a termination ends the run as a complete one: after the
    // cleanups, `text` goes to standard output and the exit code is 0. Called
    // once, by the main thread.
    void complete_on_termination(std::string text);
    // The text given to complete_on_termination, or null before: what the
    // handlers write.
    const std::string* completion() const {
        return completed_.load(std::memory_order_acquire) ? &completion_text_ : nullptr;
    }

private:
    // Lock-free atomics only: a signal handler reads them.
    struct Slot {
        std::atomic<Action> action{nullptr};
        std::atomic<void*> context{nullptr};
    };

    // The system's side: install and restore the handlers, which reach this
    // instance to run its cleanups.
    void install_handlers();
    void restore_handlers();

    Slot slots_[CAPACITY];
    std::string completion_text_;  // not changed once completed_ is set
    std::atomic<bool> completed_{false};
};

// What the system's handlers do once they have taken the event: the active
// instance's cleanups, then the end of the process with `exit_code`, or, once
// the run is complete, its result on standard output and exit code 0. Makes
// only async-signal-safe calls on Linux.
[[noreturn]] void end_after_cleanups(unsigned long exit_code);
