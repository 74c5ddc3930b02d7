#pragma once

// The program the output file's tests write for: the tool's word and words,
// so that the names and lines the tests check are those that the tool gives.
#include "platform/output/output_target.h"
#include "platform/text/messages.h"

inline const char* test_refused_kind() {
    return tr("it is {1}: the G-code goes only into a file, a FIFO or a character device.");
}

inline const char* test_written_straight() {
    return tr(
        "{1} is {2}: the G-code went straight into it, as into standard output, with no "
        "temporary file and no lock.");
}

constexpr OutputOwner TEST_OWNER{"visor", test_refused_kind, test_written_straight};

// Another program, with words of its own: what the output file says and
// names comes from its owner.
inline const char* other_refused_kind() {
    return "it is {1}, which pr does not write.";
}

inline const char* other_written_straight() {
    return "{1} got it ({2}).";
}

constexpr OutputOwner OTHER_OWNER{"pr", other_refused_kind, other_written_straight};
