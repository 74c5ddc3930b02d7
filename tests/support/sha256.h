#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// SHA-256 of a stream of bytes, fed in pieces of any size.
class Sha256 {
public:
    Sha256();
    // Adds `length` bytes to the message.
    void update(const void* data, size_t length);
    // The digest of everything added, as 64 lower-case hex digits; ends the message.
    std::string hex_digest();

private:
    void compress(const uint8_t* block);

    uint32_t state_[8];
    uint8_t block_[64];
    size_t block_used_ = 0;
    uint64_t total_bytes_ = 0;
};
