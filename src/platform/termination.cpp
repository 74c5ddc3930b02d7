/*
 * Keeps a fixed table of cleanup actions, each with a context pointer, for run_cleanups to call;
 * the constructor installs the handlers and the destructor restores them. A Registration names the
 * slot add filled, and clearing it empties that slot for reuse.
 */
#include "platform/termination.h"

Termination::Termination() {
    install_handlers();
}

Termination::~Termination() {
    restore_handlers();
}

Termination::Registration Termination::add(Action action, void* context) {
    for (int i = 0; i < CAPACITY; ++i) {
        Slot& slot = slots_[i];
        if (slot.action.load(std::memory_order_relaxed) != nullptr) continue;
        slot.context.store(context, std::memory_order_relaxed);
        // The action is stored last, with release, so that run_cleanups, loading it with acquire,
        // also sees the context stored before it.
        slot.action.store(action, std::memory_order_release);
        return Registration(this, i);
    }
    // Every slot taken: an empty Registration that owns nothing.
    return Registration();
}

void Termination::run_cleanups() {
    // From the highest slot down; the slots stay filled afterwards.
    for (int i = CAPACITY - 1; i >= 0; --i) {
        const Action action = slots_[i].action.load(std::memory_order_acquire);
        if (action) action(slots_[i].context.load(std::memory_order_relaxed));
    }
}

Termination::Registration::Registration(Registration&& other) noexcept
    : owner_(other.owner_), slot_(other.slot_) {
    other.owner_ = nullptr;
}

Termination::Registration& Termination::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        clear();
        owner_ = other.owner_;
        slot_ = other.slot_;
        other.owner_ = nullptr;
    }
    return *this;
}

void Termination::Registration::clear() {
    if (!owner_) return;
    owner_->slots_[slot_].action.store(nullptr, std::memory_order_release);
    owner_ = nullptr;
}
