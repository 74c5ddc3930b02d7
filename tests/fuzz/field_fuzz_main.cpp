// field_fuzz [COUNT] [SEED]: random key sequences through the entry field.
#include <cstdio>
#include <cstdlib>

#include "support/field_fuzz.h"

// Without arguments the run is 1000000 key sequences from seed 1; a count or seed that does not
// read as a number reads as 0.
int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    // An empty result means every sequence passed; any other text describes the failing one and is
    // printed after FAIL.
    const std::string failure = fuzz_number_field(seed, count);
    if (!failure.empty()) {
        std::printf("FAIL %s\n", failure.c_str());
        return 1;
    }
    std::printf("%ld key sequences from seed %llu: no fault\n", count, seed);
    return 0;
}
