#include <gtest/gtest.h>

#include "support/field_fuzz.h"

namespace {

// A short seeded run; tests/fuzz/long_run.sh runs a million under the sanitizers.
TEST(NumberFieldFuzz, RandomKeySequencesKeepTheRules) {
    EXPECT_EQ(fuzz_number_field(20261212, 20000), "");
}

}  // namespace
