#include "platform/output/output_target.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/output/test_owner.h"

namespace {

struct KindCase {
    TargetKind kind;
    TargetWriting writing;
    const char* reason;  // for a refusal
};

TEST(OutputTarget, EachKindIsWrittenOneWay) {
    const KindCase cases[] = {
        {TargetKind::MISSING, TargetWriting::REPLACE, ""},
        {TargetKind::REGULAR, TargetWriting::REPLACE, ""},
        {TargetKind::FIFO, TargetWriting::DIRECT, ""},
        {TargetKind::CHARACTER_DEVICE, TargetWriting::DIRECT, ""},
        {TargetKind::FOLDER, TargetWriting::REFUSE, "Is a directory"},
        {TargetKind::BLOCK_DEVICE, TargetWriting::REFUSE,
         "it is a block device: the G-code goes only into a file, a FIFO or a character device."},
        {TargetKind::SOCKET, TargetWriting::REFUSE,
         "it is a socket: the G-code goes only into a file, a FIFO or a character device."},
        {TargetKind::OTHER, TargetWriting::REFUSE,
         "it is neither a file nor a device: the G-code goes only into a file, a FIFO or a "
         "character device."},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(target_writing(c.kind), c.writing) << target_kind_text(c.kind);
        if (c.writing == TargetWriting::REFUSE) {
            EXPECT_EQ(refused_reason(c.kind, TEST_OWNER), c.reason) << target_kind_text(c.kind);
        }
    }
}

TEST(OutputTarget, APathMustEndWithAFileName) {
    struct Case {
        const char* path;
        bool on_linux;    // separators "/"
        bool on_windows;  // separators "/\\"
    };
    const Case cases[] = {
        {"zadudo0.g", true, true}, {"sub/zadudo0.g", true, true},  {"/abs/.hidden", true, true},
        {"...", true, true},       {"sub\\zadudo0.g", true, true}, {"", false, false},
        {"/", false, false},       {"sub/", false, false},         {".", false, false},
        {"..", false, false},      {"sub/.", false, false},        {"sub/..", false, false},
        {"sub\\", true, false},    {"C:\\dir\\..", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names_a_file(c.path, "/"), c.on_linux) << c.path;
        EXPECT_EQ(names_a_file(c.path, "/\\"), c.on_windows) << c.path;
    }
}

TEST(OutputTarget, TheToolsNamesCarryTheTargetsNameAndTheToolsWord) {
    EXPECT_EQ(temporary_name("zadudo0.g", "visor", 0x0123abcd), ".zadudo0.g.visor-tmp-0123abcd");
    EXPECT_EQ(temporary_name_start("zadudo0.g", "visor"), ".zadudo0.g.visor-tmp-");
    EXPECT_EQ(lock_name("zadudo0.g", "visor"), ".zadudo0.g.visor-lock");
    EXPECT_EQ(lock_name("", "visor"), "..visor-lock");
    // Another program's word, in full names and shortened ones alike.
    EXPECT_EQ(temporary_name("out.g", "pr", 0xfedcba98), ".out.g.pr-tmp-fedcba98");
    EXPECT_EQ(lock_name("out.g", "pr"), ".out.g.pr-lock");
    EXPECT_TRUE(is_temporary_name(".out.g.pr-tmp-fedcba98", "out.g", "pr"));
    EXPECT_FALSE(is_temporary_name(".out.g.visor-tmp-fedcba98", "out.g", "pr"));
    const std::string longest(255, 'n');
    const std::string shortened = lock_name(longest, "pr");
    // As long as a shortened temporary name, which fills the longest name, less its digits.
    EXPECT_EQ(shortened.size(), MAX_NAME_BYTES - TEMPORARY_DIGITS);
    EXPECT_EQ(shortened.substr(shortened.size() - 8), ".pr~lock");
    EXPECT_EQ(temporary_name(longest, "pr", 1).size(), MAX_NAME_BYTES);
}

// A name of the longest length the system takes still gets names of its own,
// within that length, and two such names that differ only at their end do not
// share them.
TEST(OutputTarget, ALongNameIsShortenedWithAHashOfItsWhole) {
    const std::string longest_a = std::string(254, 'n') + "a";
    const std::string longest_b = std::string(254, 'n') + "b";
    for (const std::string& name : {longest_a, longest_b}) {
        const std::string temporary = temporary_name(name, "visor", 0xffffffff);
        EXPECT_EQ(temporary.size(), MAX_NAME_BYTES) << temporary;
        EXPECT_LE(lock_name(name, "visor").size(), MAX_NAME_BYTES);
        EXPECT_EQ(temporary.rfind(".nnnn", 0), 0u) << temporary;
        EXPECT_TRUE(is_temporary_name(temporary, name, "visor"));
    }
    EXPECT_NE(lock_name(longest_a, "visor"), lock_name(longest_b, "visor"));
    EXPECT_FALSE(is_temporary_name(temporary_name(longest_a, "visor", 1), longest_b, "visor"));
    // The last name that fits as it is, and the first that does not.
    EXPECT_EQ(temporary_name(std::string(235, 'x'), "visor", 2).size(), 255u);
    EXPECT_EQ(temporary_name(std::string(235, 'x'), "visor", 2).find('~'), std::string::npos);
    EXPECT_NE(temporary_name(std::string(236, 'x'), "visor", 2).find('~'), std::string::npos);
    // Cut between characters: "é" is two bytes, and the cut falls inside one.
    std::string accented;
    while (accented.size() < 250) accented += "\xC3\xA9";
    const std::string cut = temporary_name(accented, "visor", 3, 40);
    EXPECT_EQ(cut, ".\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9~" + cut.substr(12, 8) +
                       ".visor~tmp-00000003");
    EXPECT_LE(cut.size(), 40u);
}

// A shortened name never meets the names of a target called by what stands
// for the long name in it, nor of any other name the user may give: only
// shortened names have "~" in place of the word's "-".
TEST(OutputTarget, AShortenedNameIsNoUnshortenedOne) {
    std::string accented;
    while (accented.size() < 250) accented += "\xC3\xA9";
    for (const std::string& longest : {std::string(236, 'n'), std::string(255, 'n'), accented}) {
        const std::string temporary = temporary_name(longest, "visor", 0x0123abcd);
        const std::string lock = lock_name(longest, "visor");
        EXPECT_EQ(temporary.substr(temporary.size() - 19), ".visor~tmp-0123abcd");
        EXPECT_EQ(lock.substr(lock.size() - 11), ".visor~lock");
        // The shortened part given whole as a name.
        const std::string stem = lock.substr(1, lock.size() - 12);
        ASSERT_LE(stem.size() + 20, MAX_NAME_BYTES) << "left whole";
        EXPECT_NE(lock_name(stem, "visor"), lock);
        EXPECT_NE(temporary_name(stem, "visor", 0x0123abcd), temporary);
        EXPECT_FALSE(is_temporary_name(temporary, stem, "visor"));
        EXPECT_FALSE(is_temporary_name(temporary_name(stem, "visor", 1), longest, "visor"));
    }
}

TEST(OutputTarget, OnlyTheToolsTemporaryNamesForThisTargetAreLeftovers) {
    struct Case {
        const char* candidate;
        bool leftover;
    };
    const Case cases[] = {
        {".zadudo0.g.visor-tmp-0123abcd", true},
        {".zadudo0.g.visor-tmp-00000000", true},
        {".zadudo0.g.visor-tmp-0123ABCD", false},
        {".zadudo0.g.visor-tmp-0123abc", false},
        {".zadudo0.g.visor-tmp-0123abcde", false},
        {".zadudo0.g.visor-tmp-0123abcg", false},
        {".zadudo0.g.visor-lock", false},
        {"zadudo0.g.0123abcd.tmp", false},
        {".0badcafe.tmp", false},
        {".other.g.visor-tmp-0123abcd", false},
        {".zadudo0.gg.visor-tmp-0123abcd", false},
        {"zadudo0.g.visor-tmp-0123abcd", false},
        {".zadudo0.g.visor-tmp-0123abcd.bak", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_temporary_name(c.candidate, "zadudo0.g", "visor"), c.leftover) << c.candidate;
}

}  // namespace
