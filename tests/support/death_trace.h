#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

// What the child process of a death test leaves for the test to read: a file
// named after the running test, so that a child that runs the test from its
// start (as on Windows) writes the same file that the test reads.
class DeathTrace {
public:
    DeathTrace() {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "_" + test->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        path_ = std::filesystem::temp_directory_path() / ("visor_trace_" + name);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    ~DeathTrace() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    // Appends one character at once (for the child).
    void add(char c) const {
        if (std::FILE* f = std::fopen(path_text(path_).c_str(), "ab")) {
            std::fputc(c, f);
            std::fclose(f);
        }
    }
    // What the child wrote (for the test).
    std::string read() const { return read_file(path_); }

private:
    std::filesystem::path path_;
};
