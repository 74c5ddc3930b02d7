// The wait for a key, as every console runs it: here on the scripted console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/keys.h"
#include "support/scripted_console.h"

namespace {

KeyEvent press(uint16_t key) {
    return {key, true};
}
KeyEvent release(uint16_t key) {
    return {key, false};
}

// What is typed before the wait, how many events the wait reads, and the
// event it leaves: it ends on the first press of a key that is not a
// modifier or lock key alone, as "pause" does.
struct KeyWaitCase {
    const char* name;
    std::vector<KeyEvent> typed;
    // The value key_wait_reads must reach: each event the wait takes counts one, up to and
    // including the press that ends it.
    int reads;
    // The event the first read after the wait must return, which the wait left in the queue.
    KeyEvent left;
};

class KeyWaitCases : public testing::TestWithParam<KeyWaitCase> {};

TEST_P(KeyWaitCases, EndsOnThePressOfAKeyThatIsNoModifier) {
    ScriptedConsole console;
    console.queue_events(GetParam().typed);
    console.wait_for_key();
    EXPECT_FALSE(console.input_ended());
    EXPECT_EQ(console.key_wait_reads, GetParam().reads);
    KeyEvent next;
    // The wait stops right after the ending press, so the next read gets the event typed after it,
    // here always a release.
    ASSERT_EQ(console.read_events(&next, 1), 1);
    EXPECT_EQ(next.virtual_key, GetParam().left.virtual_key);
    EXPECT_EQ(next.key_down, GetParam().left.key_down);
    EXPECT_EQ(console.key_wait_reads, GetParam().reads) << "a read after the wait is no wait's";
}

// In release_of_an_earlier_key the leftover Return release is read and passed over before the
// Space press ends the wait, giving 2 reads; in letter_with_shift, Shift's press is read first,
// then the letter's press ends it.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyWaitCases,
    testing::Values(
        KeyWaitCase{"digit",
                    {press(vk::DIGIT_0 + 7), release(vk::DIGIT_0 + 7)},
                    1,
                    release(vk::DIGIT_0 + 7)},
        KeyWaitCase{"escape", {press(vk::ESCAPE), release(vk::ESCAPE)}, 1, release(vk::ESCAPE)},
        KeyWaitCase{"unnamed_key", {press(vk::OTHER), release(vk::OTHER)}, 1, release(vk::OTHER)},
        KeyWaitCase{"release_of_an_earlier_key",
                    {release(vk::RETURN), press(vk::SPACE), release(vk::SPACE)},
                    2,
                    release(vk::SPACE)},
        KeyWaitCase{
            "letter_with_shift",
            {press(vk::SHIFT), press(vk::LETTER_A), release(vk::LETTER_A), release(vk::SHIFT)},
            2,
            release(vk::LETTER_A)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyWait, AModifierOrLockKeyAloneDoesNotEndIt) {
    const uint16_t modifiers[] = {
        vk::SHIFT,         vk::CONTROL,       vk::MENU,        vk::CAPITAL,    vk::LEFT_WINDOWS,
        vk::RIGHT_WINDOWS, vk::NUM_LOCK,      vk::SCROLL_LOCK, vk::LEFT_SHIFT, vk::RIGHT_SHIFT,
        vk::LEFT_CONTROL,  vk::RIGHT_CONTROL, vk::LEFT_MENU,   vk::RIGHT_MENU};
    for (const uint16_t modifier : modifiers) {
        // A fresh console for each key, so one key's leftovers cannot end the next key's wait;
        // each modifier's press and release are skipped, and Space's press ends the wait, leaving
        // its release.
        ScriptedConsole console;
        console.queue_events(
            {press(modifier), release(modifier), press(vk::SPACE), release(vk::SPACE)});
        console.wait_for_key();
        KeyEvent next;
        ASSERT_EQ(console.read_events(&next, 1), 1) << modifier;
        EXPECT_EQ(next.virtual_key, vk::SPACE) << modifier;
        EXPECT_FALSE(next.key_down) << modifier;
    }
}

TEST(KeyWait, TheEndOfInputEndsIt) {
    ScriptedConsole console;
    console.queue_events({press(vk::SHIFT), release(vk::SHIFT)});
    console.wait_for_key();
    EXPECT_TRUE(console.input_ended());
    // Shift's press and release make two reads and the third finds the input ended, so the read
    // that meets the end counts too.
    EXPECT_EQ(console.key_wait_reads, 3);
}

}  // namespace
