#pragma once

#include <cstddef>
#include <cstdint>

// A compiled message catalogue (the .mo files msgfmt makes), read in place
// from memory: the program's own copy on Windows, where no gettext runs.
class MessageCatalogue {
public:
    // Takes `size` bytes at `data`, which must outlive the catalogue. False,
    // and no translations, when they are not a whole catalogue.
    bool load(const unsigned char* data, std::size_t size);

    // The translation of `original`, or null when the catalogue has none.
    const char* find(const char* original) const;

private:
    std::uint32_t word(std::size_t offset) const;
    // The string of entry `index` of the table at `table`: its text, or null
    // when the entry points outside the data.
    const char* entry(std::uint32_t table, std::uint32_t index) const;

    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    bool swapped_ = false;
    std::uint32_t count_ = 0;
    std::uint32_t originals_ = 0;
    std::uint32_t translations_ = 0;
};
