#pragma once

// What the Windows tests of the output file share: a folder with a target in it.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/output/output_file.h"
#include "platform/output/test_owner.h"
#include "platform/process/termination.h"
#include "support/temp_dir.h"

struct OutputFileWin32 : testing::Test {
    size_t entries() const { return temp.entries(); }
    void write_old() { std::ofstream(target, std::ios::binary) << "old\n"; }
    // Another program holds the old file open, sharing only `share`.
    HANDLE hold_old_file(DWORD share) {
        return CreateFileW(target.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    TempDir temp;
    std::filesystem::path dir = temp.path();
    std::filesystem::path target = dir / "zadudo0.g";
    std::string target_text = path_text(target);
    Termination termination;
};
