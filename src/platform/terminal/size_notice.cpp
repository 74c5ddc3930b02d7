/*
 * Builds the size notice by trying wordings from the longest to the shortest.
 */
#include "platform/terminal/size_notice.h"

#include <cwchar>

std::wstring size_notice(int needed_columns, int needed_rows, int columns, int rows) {
    static const wchar_t* const WORDINGS[] = {
        L" Agrandissez la fenêtre : %d x %d au minimum (actuellement %d x %d) ",
        L" Agrandissez : %d x %d minimum (actuellement %d x %d) ",
        L" Minimum %d x %d, actuellement %d x %d ",
        L" Min %dx%d, actuel %dx%d ",
        L"Min %dx%d ici %dx%d",
    };
    std::wstring text;
    for (const wchar_t* wording : WORDINGS) {
        wchar_t buffer[128];
        const int length =
            std::swprintf(buffer, 128, wording, needed_columns, needed_rows, columns, rows);
        // A formatting error gives empty text.
        text.assign(buffer, length > 0 ? static_cast<size_t>(length) : 0);
        // Stops at the first wording that fits; with 30 columns every longer wording is passed
        // over, and if none fits the last one stays.
        if (length <= columns) break;
    }
    return text;  // the shortest, cut by the terminal's edge if even it is too long
}
