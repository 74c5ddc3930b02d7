#pragma once

#include "platform/output/output_target.h"
#include "platform/text/messages.h"

// What the tool tells the output file of itself: the file it writes when no
// other is named, the word in the names of its own files beside the output
// (".zadudo0.g.visor-tmp-0123abcd", ".zadudo0.g.visor-lock"), and the words
// of the messages that say what it writes.

// The output file when no --output names another: in the current folder.
constexpr char DEFAULT_OUTPUT_PATH[] = "zadudo0.g";

// The path that sends the G-code to standard output.
constexpr char STANDARD_OUTPUT_PATH[] = "-";

// Why a target of a kind that the tool writes in no way is refused, "{1}" the kind.
inline const char* refused_kind_words() {
    return tr("it is {1}: the G-code goes only into a file, a FIFO or a character device.");
}

// The note for a target written straight into, "{1}" its path and "{2}" its kind.
inline const char* written_straight_words() {
    return tr(
        "{1} is {2}: the G-code went straight into it, as into standard output, with no "
        "temporary file and no lock.");
}

// The tool as the owner of its output files.
constexpr OutputOwner TOOL_OUTPUT{"visor", refused_kind_words, written_straight_words};
