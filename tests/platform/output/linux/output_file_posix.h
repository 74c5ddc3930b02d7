#pragma once

// What the Linux tests of the output file share: a folder with a target in
// it, and the means to run part of a test as another user.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/output/output_file.h"
#include "platform/output/test_owner.h"
#include "platform/process/termination.h"
#include "support/temp_dir.h"

struct OutputFilePosix : testing::Test {
    size_t entries() const { return temp.entries(); }
    void write_old() { std::ofstream(target) << "old\n"; }
    TempDir temp;
    std::filesystem::path dir = temp.path();
    std::filesystem::path target = dir / "zadudo0.g";
    Termination termination;
};

// `text` as a regular expression that matches it alone.
inline std::string literal(const std::string& text) {
    std::string quoted;
    for (const char c : text) {
        if (std::strchr("\\^$.|?*+()[]{}", c)) quoted += '\\';
        quoted += c;
    }
    return quoted;
}

// `text` with each @ standing for the folder `dir`.
inline std::string with_folder(std::string text, const std::filesystem::path& dir) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
        text.replace(at, 1, dir.native());
    return text;
}

// Whether the tests that need two users can run: as root, a child drops to
// nobody (65534); as anyone else there is no second user to be.
inline bool two_users() {
    return geteuid() == 0;
}

// In a child process: from now on, nobody.
inline void become_nobody() {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(9);
}

inline std::string name_of_user(uid_t uid) {
    const passwd* entry = getpwuid(uid);
    return entry ? entry->pw_name : std::to_string(uid);
}

inline std::string name_of_group(gid_t gid) {
    const group* entry = getgrgid(gid);
    return entry ? entry->gr_name : std::to_string(gid);
}

// In a child process: a run into `target` that writes nothing, as nobody when
// `as_nobody`; its notes on standard error, one a line, and exit code 0, or
// "failed: " and the error, and exit code 1.
[[noreturn]] inline void run_and_tell(Termination& termination, const std::filesystem::path& target,
                                      bool as_nobody) {
    if (as_nobody) become_nobody();
    OutputFile file(termination, TEST_OWNER);
    std::string error;
    if (!file.create(target, 0, &error) || !file.commit(&error)) {
        std::fprintf(stderr, "failed: %s\n", error.c_str());
        std::_Exit(1);
    }
    for (const std::string& note : file.notes()) std::fprintf(stderr, "%s\n", note.c_str());
    std::_Exit(0);
}
