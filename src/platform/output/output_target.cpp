#include "platform/output/output_target.h"

#include <cstdio>

#include "platform/text/messages.h"
#include "platform/text/utf8.h"

namespace {

// The words of the program's names after its word: "-" where a shortened name
// has "~", at the same place from the end, so that no target's own names,
// whatever it is called, can be those of another target shortened.
constexpr std::string_view TEMPORARY_WORD = "-tmp-";
constexpr std::string_view LOCK_WORD = "-lock";
constexpr char WHOLE_MARK = '-';
constexpr char SHORT_MARK = '~';
constexpr size_t HASH_DIGITS = 8;

std::string hex8(uint32_t value) {
    char digits[TEMPORARY_DIGITS + 1];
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

// What the temporary name adds to the target's name: a dot before it, the dot
// and word after it and the random digits; the lock name adds less.
size_t temporary_extra(std::string_view tool) {
    return 1 + 1 + tool.size() + TEMPORARY_WORD.size() + TEMPORARY_DIGITS;
}

// Whether the program's names for the target `name` are too long as they are.
bool shortened(std::string_view name, std::string_view tool, size_t max_name) {
    return name.size() + temporary_extra(tool) > max_name;
}

// The part of the program's names that stands for the target `name`: the
// name itself, or when the names would be too long, its first bytes and a hash.
std::string name_stem(std::string_view name, std::string_view tool, size_t max_name) {
    if (!shortened(name, tool, max_name)) return std::string(name);
    const size_t extra = temporary_extra(tool) + 1 + HASH_DIGITS;
    size_t keep = max_name > extra ? max_name - extra : 0;
    while (keep > 0 && utf8_continuation(name[keep])) --keep;
    return std::string(name.substr(0, keep)) + SHORT_MARK + hex8(name_hash(name));
}

// "." + the stem of `name` + "." + `tool` + `word`, with the word's first
// character "~" for a shortened stem; built by appending (GCC 12 warns wrongly
// of an overlap in "." + std::string).
std::string tool_name(std::string_view name, std::string_view tool, size_t max_name,
                      std::string_view word) {
    std::string result(1, '.');
    result += name_stem(name, tool, max_name);
    result += '.';
    result += tool;
    result += shortened(name, tool, max_name) ? SHORT_MARK : WHOLE_MARK;
    result += word.substr(1);
    return result;
}

bool lower_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

TargetWriting target_writing(TargetKind kind) {
    switch (kind) {
        case TargetKind::MISSING:
        case TargetKind::REGULAR: return TargetWriting::REPLACE;
        case TargetKind::FIFO:
        case TargetKind::CHARACTER_DEVICE: return TargetWriting::DIRECT;
        case TargetKind::FOLDER:
        case TargetKind::BLOCK_DEVICE:
        case TargetKind::SOCKET:
        case TargetKind::OTHER: break;
    }
    return TargetWriting::REFUSE;
}

std::string refused_reason(TargetKind kind, const OutputOwner& owner) {
    if (kind == TargetKind::FOLDER) return message_text(tr("Is a directory"));
    return message_text(owner.refused_kind(), {target_kind_text(kind)});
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

std::string temporary_name(std::string_view name, std::string_view tool, uint32_t random,
                           size_t max_name) {
    return temporary_name_start(name, tool, max_name) + hex8(random);
}

std::string temporary_name_start(std::string_view name, std::string_view tool, size_t max_name) {
    return tool_name(name, tool, max_name, TEMPORARY_WORD);
}

std::string lock_name(std::string_view name, std::string_view tool, size_t max_name) {
    return tool_name(name, tool, max_name, LOCK_WORD);
}

bool is_temporary_name(std::string_view candidate, std::string_view name, std::string_view tool,
                       size_t max_name) {
    const std::string start = temporary_name_start(name, tool, max_name);
    if (candidate.size() != start.size() + TEMPORARY_DIGITS ||
        candidate.substr(0, start.size()) != start)
        return false;
    for (size_t i = start.size(); i < candidate.size(); ++i) {
        if (!lower_hex_digit(candidate[i])) return false;
    }
    return true;
}
