#include "platform/terminal/linux/terminfo_keys.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <utility>

#include "platform/terminal/keys.h"

// Last: its capability names are macros.
#include <term.h>

std::string terminfo_string(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    // tigetstr answers (char*)-1 for a name that is not a string capability.
    if (s == nullptr || s == reinterpret_cast<char*>(-1))
        return "";  // NOLINT(performance-no-int-to-ptr)
    return s;
}

namespace {

// Where tputs puts the bytes of terminfo_output, which it hands to a function
// without context: set only for the length of that call.
thread_local std::string* tputs_target = nullptr;

int collect_byte(int byte) {
    tputs_target->push_back(static_cast<char>(byte));
    return byte;
}

}  // namespace

std::string terminfo_output(const char* name) {
    const std::string capability = terminfo_string(name);
    std::string bytes;
    if (capability.empty()) return bytes;
    tputs_target = &bytes;
    tputs(capability.c_str(), 1, collect_byte);
    tputs_target = nullptr;
    return bytes;
}

std::vector<TerminalKeyString> terminfo_key_strings() {
    static const struct {
        const char* capability;
        uint16_t key;
    } KEYS[] = {
        {"kbs", vk::BACK}, {"kdch1", vk::DELETE_KEY}, {"kent", vk::RETURN}, {"kb2", vk::CLEAR}};
    std::vector<TerminalKeyString> strings;
    for (const auto& k : KEYS) {
        std::string s = terminfo_string(k.capability);
        if (!s.empty()) strings.push_back({std::move(s), k.key});
    }
    return strings;
}

bool terminal_type_known(const char* term, int fd) {
    int status = 0;
    if (setupterm(term, fd, &status) != OK) return false;
    del_curterm(set_curterm(nullptr));
    return true;
}
