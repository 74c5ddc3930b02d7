#pragma once

#include <cstdint>
#include <string>

// Runs `count` random key sequences, from `seed`, through the entry field of
// every kind, checking each outcome. Returns an empty text, or a description
// of the first sequence that broke a rule.
std::string fuzz_number_field(uint64_t seed, long count);
