#include "platform/process/termination.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/death_trace.h"

namespace {

// Each cleanup adds its name to a text, so that the test sees which ran and in what order.
struct Named {
    std::string* trace;
    char name;
};

void add_name(void* context) {
    const auto* n = static_cast<const Named*>(context);
    *n->trace += n->name;
}

TEST(Termination, CleanupsStillRegisteredRunLatestFirst) {
    Termination termination;
    std::string trace;
    Named a{&trace, 'a'}, b{&trace, 'b'}, c{&trace, 'c'};
    Termination::Registration ra = termination.add(add_name, &a);
    Termination::Registration rb = termination.add(add_name, &b);
    Termination::Registration rc = termination.add(add_name, &c);
    rb.clear();
    EXPECT_EQ(Termination::active(), &termination);
    termination.run_cleanups();
    EXPECT_EQ(trace, "ca");
}

TEST(Termination, ARegistrationMovedKeepsItsCleanupAndAFreedPlaceIsReused) {
    Termination termination;
    std::string trace;
    Named a{&trace, 'a'}, b{&trace, 'b'};
    Termination::Registration kept;
    {
        Termination::Registration moved = termination.add(add_name, &a);
        kept = std::move(moved);
    }
    for (int i = 0; i < 3 * Termination::CAPACITY; ++i) {
        Termination::Registration passing = termination.add(add_name, &b);
        trace.clear();
        termination.run_cleanups();
        ASSERT_EQ(trace, "ba") << i;
    }
    trace.clear();
    termination.run_cleanups();
    EXPECT_EQ(trace, "a");
}

TEST(Termination, EveryPlaceTakenLeavesTheNextUnregistered) {
    Termination termination;
    std::string trace;
    Named a{&trace, 'a'}, b{&trace, 'b'};
    Termination::Registration taken[Termination::CAPACITY];
    for (auto& r : taken) r = termination.add(add_name, &a);
    // Alive while the cleanups run: had it taken a place, its "b" would show.
    const Termination::Registration refused = termination.add(add_name, &b);
    termination.run_cleanups();
    EXPECT_EQ(trace, std::string(Termination::CAPACITY, 'a'));
}

char* volatile kept_allocation = nullptr;  // the allocation cannot be left out

// The cleanup writes on standard output too, which the child sends to the trace.
void print_name(void* context) {
    std::fputc(*static_cast<const char*>(context), stdout);
}

TEST(Termination, OutOfMemoryRunsTheCleanupsAndSaysSo) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator reports the failure itself";
#endif
    DeathTrace trace;
    auto child = [&] {
        if (!std::freopen(path_text(trace.path()).c_str(), "wb", stdout)) std::abort();
        Termination termination;
        char name = 'a';
        Termination::Registration ra = termination.add(print_name, &name);
        volatile size_t huge = size_t{1} << 60;
        kept_allocation = new char[huge];
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(1), "");
    EXPECT_EQ(trace.read(), "aOut of memory.\n");
}

}  // namespace
