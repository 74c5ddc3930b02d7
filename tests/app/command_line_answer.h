#pragma once

// What the command-line tests share: a command line parsed from its arguments,
// what answer_command_line writes on each stream, and the locale they read it in.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"

// The three values of a scripted run, as arguments.
#define VALUES(z, t, s) "--z-start", z, "--temperature", t, "--speed", s

// What answer_command_line writes on each stream, read back from temporary files.
struct Answer {
    int exit_code;
    std::string out;
    std::string err;
};

// The whole of `file`, which is then closed.
inline std::string contents(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
}

// The answer to `command`, its exit code and both streams.
inline Answer answer(const CommandLine& command) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int code = answer_command_line(command, out, err);
    return {code, contents(out), contents(err)};
}

// The command line of the program run with `arguments`.
inline CommandLine parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "visor");
    arguments.push_back(nullptr);
    return parse_command_line(static_cast<int>(arguments.size() - 1), arguments.data());
}

// The texts go out in the locale's encoding on Linux: UTF-8 here. On Windows
// they follow standard output, which is no console under the test runner: UTF-8.
struct Utf8Locale : testing::Test {
    void SetUp() override {
        saved = std::setlocale(LC_CTYPE, nullptr);
#ifndef _WIN32
        if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
#endif
    }
    void TearDown() override {
        std::setlocale(LC_CTYPE, saved.c_str());
    }
    std::string saved;
};
