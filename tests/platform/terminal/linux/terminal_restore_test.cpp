#include "platform/terminal/linux/terminal_restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

namespace {

// A terminal that has stopped reading is a pipe that nobody reads: the reset
// bytes cannot go, and the cleanup must go on all the same.
TEST(TerminalRestore, WritingNeverBlocksAndTheFlagsComeBack) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int flags = fcntl(fds[1], F_GETFL);
    fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
    char block[4096];
    std::memset(block, 'x', sizeof block);
    while (write(fds[1], block, sizeof block) > 0) {
    }
    fcntl(fds[1], F_SETFL, flags);  // blocking again, as a terminal is

    TerminalRestore restore;
    restore.fd = fds[1];
    std::memcpy(restore.reset, "\033[?1049l", 8);
    restore.reset_length.store(8);
    auto done = std::async(std::launch::async, [&] { restore_terminal(&restore); });
    const bool returned = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!returned) {
        close(fds[0]);  // unblock the write, so that the test can end
        done.wait();
    }
    EXPECT_TRUE(returned) << "the restore blocked on a full terminal";
    EXPECT_EQ(fcntl(fds[1], F_GETFL), flags);
    close(fds[0]);
    close(fds[1]);
}

// The pop goes first, while the tool's screen is still shown, and once only,
// whoever writes it first.
TEST(TerminalRestore, ThePopGoesBeforeTheResetAndOnce) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    TerminalRestore restore;
    restore.fd = fds[1];
    std::memcpy(restore.reset, "R", 1);
    restore.reset_length.store(1);
    std::memcpy(restore.pop, "\033[<u", 4);
    restore.pop_length.store(4);
    restore_terminal(&restore);
    EXPECT_FALSE(write_pop(restore));
    restore_terminal(&restore);
    close(fds[1]);
    char got[64] = {};
    const ssize_t count = read(fds[0], got, sizeof got);
    close(fds[0]);
    EXPECT_EQ(std::string(got, count > 0 ? static_cast<size_t>(count) : 0), "\033[<uRR");
}

}  // namespace
