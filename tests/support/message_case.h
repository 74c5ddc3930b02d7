#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

// One message of the tool, made in a folder of the test's own (named with an
// accent), and what it says in English and in French, "{1}" standing for the folder.
struct MessageCase {
    const char* name;
    std::function<std::string(const std::filesystem::path& folder)> make;
    const char* english;
    const char* french;
};

inline void PrintTo(const MessageCase& c, std::ostream* out) {
    *out << c.name;
}
