// What every console must do, whatever shows it: each backend runs the same
// cases, driven as an operator would drive it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "console/number_field.h"
#include "platform/process/termination.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "support/console_backends.h"
#include "support/screen_text.h"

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

// Keys typed while the operator resizes the terminal or the window: each step
// makes it `columns` x `rows` (0: as it is), then types `keys` ("\n" Enter),
// and waits for the console to read them.
struct TypedStep {
    int columns;
    int rows;
    const char* keys;
};

struct TypedCase {
    const char* name;
    std::vector<TypedStep> steps;
    const char* texts[3];  // what the three fields take
};

void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

class SystemConsoleTyping : public testing::TestWithParam<std::tuple<BackendFactory, TypedCase>> {
protected:
    void SetUp() override {
        backend_ = std::get<0>(GetParam()).make(termination_);
        ASSERT_TRUE(backend_) << "the console cannot be opened";
    }
    // In one write where the console takes bytes, else key by key.
    void type(const std::string& keys) {
        std::string bytes = keys;
        std::replace(bytes.begin(), bytes.end(), '\n', '\r');
        if (backend_->send_bytes(bytes)) return;
        for (char c : keys) {
            if (c == '\n') {
                backend_->press_enter();
            } else {
                backend_->press_digit(c - '0');
            }
        }
    }

    Termination termination_;
    std::unique_ptr<ConsoleBackend> backend_;
};

// The three fields read in turn, with no flush between them, as the screen
// does: the keys after a field's Enter are the next field's, however soon they
// come; while the size notice hides the screen the keys type nothing, and the
// field keeps what it showed before.
TEST_P(SystemConsoleTyping, EachFieldTakesTheKeysTypedForIt) {
    const TypedCase& c = std::get<1>(GetParam());
    Console& console = backend_->console();
    struct Taken {
        int results[3] = {};
        char texts[3][EntryTexts::MAX_CHARS + 1] = {};
    };
    std::promise<void> reading;
    auto fields = std::async(std::launch::async, [this, &console, &reading] {
        backend_->reader_is_this_thread();
        reading.set_value();
        Taken taken;
        for (int i = 0; i < 3; ++i) {
            taken.results[i] = read_number_field(console, ENTRY_FIELDS[i], taken.texts[i]);
            if (taken.results[i] < 0) break;
        }
        return taken;
    });
    reading.get_future().wait();
    for (const TypedStep& step : c.steps) {
        if (step.columns != 0 && !backend_->resize(step.columns, step.rows)) {
            ADD_FAILURE() << "cannot make it " << step.columns << " x " << step.rows;
            break;
        }
        type(step.keys);
        backend_->wait_until_read();
    }
    // Fields that wait for more keys than came fail, then end with the input.
    if (fields.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        backend_->end_input();
    const Taken taken = fields.get();
    for (int i = 0; i < 3; ++i) {
        const EntryField& field = ENTRY_FIELDS[i];
        EXPECT_EQ(taken.results[i], 1) << i;
        EXPECT_STREQ(taken.texts[i], c.texts[i]) << i;
        const std::string shown = c.texts[i] + std::string(" ");
        EXPECT_EQ(text_at(console.screen(), field.echo_column(), field.row,
                          static_cast<int>(shown.size())),
                  shown)
            << i;
    }
}

std::vector<BackendFactory> system_backends() {
    std::vector<BackendFactory> backends = console_backends();
    backends.erase(backends.begin());  // the scripted one, which has no size
    return backends;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SystemConsoleTyping,
    testing::Combine(testing::ValuesIn(system_backends()),
                     testing::Values(
                         TypedCase{
                             "all_in_one_go", {{0, 0, "12\n210\n300\n"}}, {"12", "210", "300"}},
                         TypedCase{"under_a_100x20_notice",
                                   {{100, 20, "0\n210\n300\n"}, {130, 30, "5\n170\n80\n"}},
                                   {"5", "170", "80"}},
                         TypedCase{"under_a_20x5_notice",
                                   {{20, 5, "0\n210\n300\n"}, {130, 30, "6\n180\n90\n"}},
                                   {"6", "180", "90"}},
                         TypedCase{"under_a_1x1_notice",
                                   {{1, 1, "7\n"}, {130, 30, "1\n210\n300\n"}},
                                   {"1", "210", "300"}},
                         TypedCase{"notice_in_the_middle_of_a_field",
                                   {{0, 0, "2"}, {20, 5, "1"}, {130, 30, "0\n210\n300\n"}},
                                   {"20", "210", "300"}},
                         TypedCase{"notice_between_two_fields",
                                   {{0, 0, "3\n2"}, {100, 20, "9\n"}, {130, 30, "10\n300\n"}},
                                   {"3", "210", "300"}})),
    [](const auto& info) {
        return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
    });

}  // namespace
