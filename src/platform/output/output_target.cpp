#include "platform/output/output_target.h"

#include <cstdio>

#include "platform/text/messages.h"

namespace {

constexpr std::string_view TEMPORARY_WORD = ".visor-tmp-";
constexpr std::string_view LOCK_WORD = ".visor-lock";
// The words of a shortened name: "~" where the others have "-", at the same
// place from the end, so that no target's own names, whatever it is called,
// can be those of another target shortened.
constexpr std::string_view SHORT_TEMPORARY_WORD = ".visor~tmp-";
constexpr std::string_view SHORT_LOCK_WORD = ".visor~lock";
constexpr size_t RANDOM_DIGITS = 8;
// What the temporary name adds to the target's name: a dot before it, the
// word and the random digits after it; the lock name adds less.
constexpr size_t TEMPORARY_EXTRA = 1 + TEMPORARY_WORD.size() + RANDOM_DIGITS;
constexpr size_t HASH_DIGITS = 8;

std::string hex8(uint32_t value) {
    char digits[RANDOM_DIGITS + 1];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value));
    return digits;
}

// FNV-1a: the same digits for the same name on every run and every system.
uint32_t name_hash(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Whether the tool's names for the target `name` are too long as they are.
bool shortened(std::string_view name, size_t max_name) {
    return name.size() + TEMPORARY_EXTRA > max_name;
}

// The part of the tool's names that stands for the target `name`: the name
// itself, or when the tool's names would be too long, its first bytes and a hash.
std::string name_stem(std::string_view name, size_t max_name) {
    if (!shortened(name, max_name)) return std::string(name);
    size_t keep = max_name - TEMPORARY_EXTRA - 1 - HASH_DIGITS;
    while (keep > 0 && continuation(name[keep])) --keep;
    return std::string(name.substr(0, keep)) + "~" + hex8(name_hash(name));
}

// "." + the stem of `name` + `word` (or `short_word` for a shortened stem),
// built by appending (GCC 12 warns wrongly of an overlap in "." + std::string).
std::string tool_name(std::string_view name, size_t max_name, std::string_view word,
                      std::string_view short_word) {
    std::string result(1, '.');
    result += name_stem(name, max_name);
    result += shortened(name, max_name) ? short_word : word;
    return result;
}

bool lower_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string cannot_create(const std::string& shown, const std::string& reason) {
    return message_text(tr("Cannot create {1}: {2}"), {shown, reason});
}

std::string not_a_file_name() {
    return message_text(tr("it names a folder, not a file."));
}

TargetWriting target_writing(TargetKind kind, std::string* reason) {
    switch (kind) {
        case TargetKind::MISSING:
        case TargetKind::REGULAR: return TargetWriting::REPLACE;
        case TargetKind::FIFO:
        case TargetKind::CHARACTER_DEVICE: return TargetWriting::DIRECT;
        case TargetKind::FOLDER:
            *reason = message_text(tr("Is a directory"));
            return TargetWriting::REFUSE;
        case TargetKind::BLOCK_DEVICE:
        case TargetKind::SOCKET:
        case TargetKind::OTHER: break;
    }
    *reason = message_text(
        tr("it is {1}: the G-code goes only into a file, a FIFO or a character device."),
        {target_kind_text(kind)});
    return TargetWriting::REFUSE;
}

std::string target_kind_text(TargetKind kind) {
    switch (kind) {
        case TargetKind::MISSING: return message_text(tr("nothing yet"));
        case TargetKind::REGULAR: return message_text(tr("a file"));
        case TargetKind::FOLDER: return message_text(tr("a folder"));
        case TargetKind::FIFO: return message_text(tr("a FIFO"));
        case TargetKind::CHARACTER_DEVICE: return message_text(tr("a character device"));
        case TargetKind::BLOCK_DEVICE: return message_text(tr("a block device"));
        case TargetKind::SOCKET: return message_text(tr("a socket"));
        case TargetKind::OTHER: break;
    }
    return message_text(tr("neither a file nor a device"));
}

bool names_a_file(std::string_view path, std::string_view separators) {
    const size_t last = path.find_last_of(separators);
    const std::string_view name = last == std::string_view::npos ? path : path.substr(last + 1);
    return !name.empty() && name != "." && name != "..";
}

std::string temporary_name(std::string_view name, uint32_t random, size_t max_name) {
    return tool_name(name, max_name, TEMPORARY_WORD, SHORT_TEMPORARY_WORD) + hex8(random);
}

std::string lock_name(std::string_view name, size_t max_name) {
    return tool_name(name, max_name, LOCK_WORD, SHORT_LOCK_WORD);
}

bool is_temporary_name(std::string_view candidate, std::string_view name, size_t max_name) {
    const std::string start = tool_name(name, max_name, TEMPORARY_WORD, SHORT_TEMPORARY_WORD);
    if (candidate.size() != start.size() + RANDOM_DIGITS ||
        candidate.substr(0, start.size()) != start)
        return false;
    for (size_t i = start.size(); i < candidate.size(); ++i) {
        if (!lower_hex_digit(candidate[i])) return false;
    }
    return true;
}

std::string direct_write_note(const std::string& shown_path, TargetKind kind) {
    return message_text(tr("{1} is {2}: the G-code went straight into it, as into standard "
                           "output, with no temporary file and no lock."),
                        {shown_path, target_kind_text(kind)});
}

std::string not_locked_note(const std::string& shown_path, const std::string& cause) {
    return message_text(
        tr("Not locked: {1} was written without the lock that keeps other runs out: {2}."),
        {shown_path, cause});
}
