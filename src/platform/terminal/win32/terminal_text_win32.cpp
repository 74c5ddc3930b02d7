#include <io.h>
#include <windows.h>

#include "platform/terminal/terminal_text.h"
#include "platform/text/win32/wide_text.h"

// Text outside the tool's screen is printed once the console is put back, in
// the operator's code page again by then (850 or 437 in a French or English
// console, 65001 where UTF-8 is chosen). Written as UTF-16 characters, it needs
// no code page at all; a file or a pipe gets it in the console's code page, as
// "type" or "more" shows it there, or in the ANSI code page without a console.
std::string terminal_text(std::string_view latin1) {
    return utf8_from_wide(wide_from_latin1(latin1));
}

void put_terminal_text(const std::string& text, std::FILE* stream) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
        const std::string coded = code_page_from_utf8(text, redirected_code_page());
        std::fwrite(coded.data(), 1, coded.size(), stream);
        return;
    }
    // What the stream holds goes first, in its order.
    std::fflush(stream);
    const std::wstring wide = wide_from_utf8(text);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

// The text the tool repeats is UTF-8 here, the system's names made so.
TextEncoding terminal_encoding() {
    return TextEncoding::UTF8;
}
