/*
 * Converts text between UTF-8, UTF-16, ISO 8859-1 and a code page for the Windows API. UTF-8
 * conversions make two calls: one with no buffer to learn the length, then one to fill a string of
 * that length.
 */
#include "platform/text/win32/wide_text.h"

#include <windows.h>

std::wstring wide_from_utf8(std::string_view utf8) {
    // A length of zero makes the conversion call fail, so empty input returns empty output at
    // once.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
    return wide;
}

std::string utf8_from_wide(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::wstring wide_from_latin1(std::string_view latin1) {
    std::wstring wide;
    wide.reserve(latin1.size());
    // The cast to unsigned char first makes byte 0xE9 become U+00E9 rather than a sign-extended
    // negative value.
    for (const char c : latin1) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

std::string code_page_from_utf8(std::string_view utf8, unsigned code_page) {
    if (code_page == CP_UTF8) return std::string(utf8);
    const std::wstring wide = wide_from_utf8(utf8);
    // Empty input, or input that yields no UTF-16, returns empty text.
    if (wide.empty()) return {};
    // No flags: several code pages (UTF-7, the ISO 2022 ones) refuse any.
    const int size = static_cast<int>(wide.size());
    const int n =
        WideCharToMultiByte(code_page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    // When the code page cannot be converted to, the UTF-8 text is returned unchanged rather than
    // nothing.
    if (n <= 0) return std::string(utf8);  // a code page the system lacks
    std::string text(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(code_page, 0, wide.data(), size, text.data(), n, nullptr, nullptr);
    return text;
}

unsigned redirected_code_page() {
    const UINT console = GetConsoleOutputCP();
    // GetConsoleOutputCP returns 0 in a process with no console.
    return console != 0 ? console : GetACP();
}
