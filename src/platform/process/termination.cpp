/*
 * Keeps the Termination in force and its cleanups. The constructor prepares the out-of-memory
 * text, publishes the instance, and installs the new-handler and the system's handlers; the
 * destructor undoes these in reverse order. add claims a slot with atomic stores that a handler
 * reads without a lock, and run_cleanups walks the slots from the highest down.
 * end_after_cleanups, reached from the system's handlers, runs them and then writes the completion
 * text, if set, before it exits at once.
 */
#include "platform/process/termination.h"

#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "platform/process/process.h"
#include "platform/process/process_end.h"
#include "platform/text/messages.h"

namespace {

std::atomic<Termination*> active_instance{nullptr};
std::new_handler previous_new_handler = nullptr;
// Made while memory is there: the handler cannot translate or convert.
std::string out_of_memory_text;

// Instead of an exception that would end the process with a raw terminal and
// the temporary file left behind.
void on_out_of_memory() {
    // Runs on whichever thread's allocation failed; the cleanups run before the message is
    // printed.
    if (Termination* t = Termination::active()) t->run_cleanups();
    std::fputs(out_of_memory_text.c_str(), stdout);
    end_process(1);
}

}  // namespace

Termination::Termination() {
    // Built here because the handler itself cannot allocate.
    out_of_memory_text = message_text(tr("Out of memory.")) + "\n";
    active_instance.store(this);
    // Kept so that the destructor can put it back.
    previous_new_handler = std::set_new_handler(on_out_of_memory);
    // Last, so that a handler that fires already finds active() set.
    install_handlers();
}

Termination::~Termination() {
    restore_handlers();
    std::set_new_handler(previous_new_handler);
    active_instance.store(nullptr);
}

Termination* Termination::active() {
    return active_instance.load();
}

void Termination::complete_on_termination(std::string text) {
    // A second call keeps the first text: completion_text_ must not change once a handler may read
    // it.
    if (completed_.load(std::memory_order_relaxed)) return;
    completion_text_ = std::move(text);
    // Release, so that a handler that acquires completed_ sees the whole string.
    completed_.store(true, std::memory_order_release);
}

Termination::Registration Termination::add(Action action, void* context) {
    for (int i = 0; i < CAPACITY; ++i) {
        Slot& slot = slots_[i];
        // Takes the lowest free slot: with slots 0 and 1 taken, the action goes to slot 2.
        if (slot.action.load(std::memory_order_relaxed) != nullptr) continue;
        slot.context.store(context, std::memory_order_relaxed);
        // Context first and action last with release, so that a handler that acquires a non-null
        // action reads its context.
        slot.action.store(action, std::memory_order_release);
        return Registration(this, i);
    }
    // Has no owner, so clear does nothing.
    return Registration();
}

void Termination::run_cleanups() {
    // From slot CAPACITY - 1 down to slot 0.
    for (int i = CAPACITY - 1; i >= 0; --i) {
        const Action action = slots_[i].action.load(std::memory_order_acquire);
        if (action) action(slots_[i].context.load(std::memory_order_relaxed));
    }
}

Termination::Registration::Registration(Registration&& other) noexcept
    : owner_(other.owner_), slot_(other.slot_) {
    // The moved-from object no longer owns the slot, so its destructor leaves the cleanup
    // registered.
    other.owner_ = nullptr;
}

Termination::Registration& Termination::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        // Unregisters what this object held before it takes the other's slot.
        clear();
        owner_ = other.owner_;
        slot_ = other.slot_;
        other.owner_ = nullptr;
    }
    return *this;
}

void Termination::Registration::clear() {
    if (!owner_) return;
    // Only the action is cleared; a null action both frees the slot for add and makes handlers
    // skip it.
    owner_->slots_[slot_].action.store(nullptr, std::memory_order_release);
    owner_ = nullptr;
}

void end_after_cleanups(unsigned long exit_code) {
    if (Termination* t = Termination::active()) {
        t->run_cleanups();
        // A run whose file is already in place ends as a complete one.
        if (const std::string* text = t->completion()) {
            write_result_at_once(*text);
            exit_code = 0;
        }
    }
    exit_at_once(exit_code);
}
