#include "support/line_kinds.h"

#include <cctype>

std::string line_kind(const std::string& line) {
    // Keep the letters that start words and drop the numbers after them:
    // "G1 F300 E0.012 Y-35.000\n" gives "G1 F E X Y".
    std::string kind;
    bool word_start = true;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ' || c == '\n') {
            word_start = true;
            continue;
        }
        if (word_start) {
            if (!kind.empty()) kind += ' ';
            kind += c;
            if (c == 'G' || c == 'M' || c == ';') {
                while (i + 1 < line.size() && line[i + 1] != ' ' && line[i + 1] != '\n')
                    kind += line[++i];
            }
        }
        word_start = false;
    }
    return kind;
}
