/*
 * Reads a catalogue in place: load checks the header and the two tables' bounds, and find
 * binary-searches the originals table for a text, returning the translation at the same index.
 * Every header word and table entry is read through word, in the byte order the magic number
 * showed.
 */
#include "platform/text/message_catalogue.h"

#include <cstring>

namespace {

constexpr std::uint32_t MAGIC = 0x950412de;
// MAGIC with its four bytes reversed.
constexpr std::uint32_t MAGIC_SWAPPED = 0xde120495;
constexpr std::size_t HEADER_SIZE = 28;

}  // namespace

// Little-endian unless swapped_: bytes de 12 04 95 read as MAGIC, while 95 04 12 de read as
// MAGIC_SWAPPED, which makes load set swapped_ so later words are read big-endian.
std::uint32_t MessageCatalogue::word(std::size_t offset) const {
    const unsigned char* p = data_ + offset;
    if (swapped_) {
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
               std::uint32_t{p[3]};
    }
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 |
           std::uint32_t{p[0]};
}

bool MessageCatalogue::load(const unsigned char* data, std::size_t size) {
    data_ = data;
    size_ = size;
    // Cleared first, so a failed load leaves a catalogue in which find returns null.
    count_ = 0;
    if (size < HEADER_SIZE) return false;
    swapped_ = false;
    const std::uint32_t magic = word(0);
    if (magic != MAGIC && magic != MAGIC_SWAPPED) return false;
    swapped_ = magic == MAGIC_SWAPPED;
    if (word(4) >> 16 != 0) return false;  // a major revision this reader does not know
    const std::uint32_t count = word(8);
    const std::uint32_t originals = word(12);
    const std::uint32_t translations = word(16);
    // Both tables, 8 bytes an entry, inside the data.
    if (count > size / 8 || originals > size - count * 8 || translations > size - count * 8) {
        return false;
    }
    originals_ = originals;
    translations_ = translations;
    count_ = count;
    return true;
}

const char* MessageCatalogue::entry(std::uint32_t table, std::uint32_t index) const {
    const std::size_t at = table + std::size_t{index} * 8;
    const std::uint32_t length = word(at);
    const std::uint32_t offset = word(at + 4);
    // The string and its terminating NUL inside the data.
    if (offset >= size_ || length >= size_ - offset || data_[offset + length] != '\0') {
        return nullptr;
    }
    return reinterpret_cast<const char*>(data_ + offset);
}

const char* MessageCatalogue::find(const char* original) const {
    if (*original == '\0') return nullptr;  // the empty original holds the catalogue's header
    // msgfmt sorts the originals by their bytes.
    std::uint32_t low = 0;
    std::uint32_t high = count_;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const char* candidate = entry(originals_, middle);
        if (!candidate) return nullptr;
        const int order = std::strcmp(original, candidate);
        if (order == 0) {
            const char* translation = entry(translations_, middle);
            // An empty translation means the text has none.
            return translation && *translation ? translation : nullptr;
        }
        if (order < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return nullptr;
}
