// What every console must do, whatever shows it: each backend runs the same
// cases, driven as an operator would drive it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "console/number_field.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/termination.h"
#include "support/console_backends.h"

namespace {

class ConsoleContract : public testing::TestWithParam<BackendFactory> {
protected:
    void SetUp() override {
        backend_ = GetParam().make(termination_);
        ASSERT_TRUE(backend_) << "the console cannot be opened";
    }
    Console& console() { return backend_->console(); }
    KeyEvent next_event() {
        KeyEvent events[7];
        const int count = console().read_events(events, 7);
        EXPECT_EQ(count, 1) << "one event per read";
        return count > 0 ? events[0] : KeyEvent{};
    }

    Termination termination_;
    std::unique_ptr<ConsoleBackend> backend_;
};

TEST_P(ConsoleContract, AKeyGivesItsPressThenItsRelease) {
    backend_->press_digit(5);
    backend_->wait_until_pending(1);
    const KeyEvent press = next_event();
    EXPECT_EQ(press.virtual_key, vk::DIGIT_0 + 5);
    EXPECT_TRUE(press.key_down);
    const KeyEvent release = next_event();
    EXPECT_EQ(release.virtual_key, vk::DIGIT_0 + 5);
    EXPECT_FALSE(release.key_down);
}

// A digit key types its digit, or the console does not know what it types.
TEST_P(ConsoleContract, AKeyCarriesItsCharacterOrNone) {
    backend_->press_digit(5);
    backend_->wait_until_pending(1);
    for (const KeyEvent& event : {next_event(), next_event()}) {
        EXPECT_TRUE(event.character == '5' || event.character == 0)
            << "character " << static_cast<int>(event.character);
    }
}

// The entry field ends on Enter and takes its release out of the input, and
// nothing after it: on a console that reports releases and on one that makes
// them up.
TEST_P(ConsoleContract, TheEntryFieldEndsOnEnterAndTakesOnlyItsRelease) {
    backend_->press_digit(4);
    backend_->press_enter();
    backend_->press_digit(7);
    backend_->wait_until_pending(3);
    char text[EntryTexts::MAX_CHARS + 1] = {};
    EXPECT_EQ(read_number_field(console(), entry_field(FIELD_Z_START), text), 1);
    EXPECT_STREQ(text, "4");
    const KeyEvent next = next_event();
    EXPECT_EQ(next.virtual_key, vk::DIGIT_0 + 7);
    EXPECT_TRUE(next.key_down);
}

TEST_P(ConsoleContract, FlushDropsEveryPendingKey) {
    backend_->press_digit(1);
    backend_->press_digit(2);
    backend_->wait_until_pending(2);
    console().flush_input();
    backend_->press_enter();
    backend_->wait_until_pending(1);
    const KeyEvent e = next_event();
    EXPECT_EQ(e.virtual_key, vk::RETURN);
    EXPECT_TRUE(e.key_down);
}

TEST_P(ConsoleContract, KeysInOrderOneEventAtATime) {
    for (int d : {3, 0, 0}) backend_->press_digit(d);
    backend_->press_enter();
    backend_->wait_until_pending(4);
    const uint16_t keys[] = {vk::DIGIT_0 + 3, vk::DIGIT_0, vk::DIGIT_0, vk::RETURN};
    for (uint16_t key : keys) {
        EXPECT_EQ(next_event().virtual_key, key);
        EXPECT_EQ(next_event().virtual_key, key);
    }
}

TEST_P(ConsoleContract, WaitForKeyReturnsOnAKeyPress) {
    backend_->press_digit(7);
    backend_->wait_until_pending(1);
    console().wait_for_key();
    EXPECT_FALSE(console().input_ended());
}

TEST_P(ConsoleContract, EndOfInputIsReportedNotWaitedFor) {
    backend_->end_input();
    KeyEvent events[7];
    EXPECT_EQ(console().read_events(events, 7), -1);
    EXPECT_TRUE(console().input_ended());
}

INSTANTIATE_TEST_SUITE_P(Backends, ConsoleContract, testing::ValuesIn(console_backends()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
