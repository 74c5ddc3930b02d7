// The terminal console's own key handling, on a pseudo-terminal: what the
// console contract cannot say, since only a terminal sends bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/termination.h"
#include "support/console_backends.h"

namespace {

class TerminalConsole : public testing::Test {
protected:
    void SetUp() override {
        backend_ = terminal_backend().make(termination_);
        ASSERT_TRUE(backend_) << "the console cannot be opened";
    }
    Console& console() { return backend_->console(); }
    void send(const std::string& bytes) {
        backend_->send_bytes(bytes);
        backend_->wait_until_pending(static_cast<int>(bytes.size()));
    }
    KeyEvent next_event() {
        KeyEvent event;
        EXPECT_EQ(console().read_events(&event, 1), 1);
        return event;
    }
    // Runs wait_for_key; a wait that does not end within a generous limit
    // fails, and is then ended by the end of the input.
    bool wait_for_key_ends() {
        auto done = std::async(std::launch::async, [this] { console().wait_for_key(); });
        const bool ended = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!ended) {
            backend_->end_input();
            done.wait();
        }
        return ended;
    }

    Termination termination_;
    std::unique_ptr<ConsoleBackend> backend_;
};

// The last wait ends on Escape alone, as on any key, though while the values
// are typed an ESC waits for the rest of its sequence.
TEST_F(TerminalConsole, TheLastWaitEndsOnEscapeAlone) {
    send("\033");
    EXPECT_TRUE(wait_for_key_ends());
    EXPECT_FALSE(console().input_ended());
}

// A terminal reply is no key: the wait goes on to the key after it.
TEST_F(TerminalConsole, TheLastWaitIsNotEndedByATerminalReply) {
    send("\033P>|tmux 3.3a\033\\5");
    EXPECT_TRUE(wait_for_key_ends());
    const KeyEvent after = next_event();
    EXPECT_EQ(after.virtual_key, vk::DIGIT_0 + 5);
    EXPECT_FALSE(after.key_down) << "the wait ended before the 5 was pressed";
}

// A flush drops the keys typed ahead, but a reply that is still coming stays
// one: its rest types nothing.
TEST_F(TerminalConsole, AFlushKeepsAReplyThatIsStillComing) {
    send("1\033P>|tmux ");
    console().flush_input();
    send("3.3a\033\\5");
    const KeyEvent e = next_event();
    EXPECT_EQ(e.virtual_key, vk::DIGIT_0 + 5);
    EXPECT_TRUE(e.key_down);
}

}  // namespace
