/*
 * Words Windows error codes in English only. A table gives the Linux-style wording for the codes
 * Linux has a name for, and a scan returns the first entry that matches. Any other code gets the
 * system's US-English message from FormatMessageW, trimmed of its trailing line break and period.
 * When the system has no text, it gets "Windows error <code>".
 */
#include "platform/win32/error_text.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace {

struct Reason {
    DWORD code;
    const char* text;
};

// Several codes share one wording. All the missing-path codes, for example, read "No such file or
// directory".
const Reason REASONS[] = {
    {ERROR_FILE_NOT_FOUND, "No such file or directory"},
    {ERROR_PATH_NOT_FOUND, "No such file or directory"},
    {ERROR_INVALID_DRIVE, "No such file or directory"},
    {ERROR_BAD_NETPATH, "No such file or directory"},
    {ERROR_BAD_NET_NAME, "No such file or directory"},
    {ERROR_ACCESS_DENIED, "Permission denied"},
    {ERROR_PRIVILEGE_NOT_HELD, "Operation not permitted"},
    {ERROR_INVALID_OWNER, "Operation not permitted"},
    {ERROR_CANT_RESOLVE_FILENAME, "Too many levels of symbolic links"},
    {ERROR_WRITE_PROTECT, "Read-only file system"},
    {ERROR_DISK_FULL, "No space left on device"},
    {ERROR_HANDLE_DISK_FULL, "No space left on device"},
    {ERROR_FILE_TOO_LARGE, "File too large"},
    {ERROR_SHARING_VIOLATION, "Device or resource busy"},
    {ERROR_LOCK_VIOLATION, "Device or resource busy"},
    {ERROR_FILE_EXISTS, "File exists"},
    {ERROR_ALREADY_EXISTS, "File exists"},
    {ERROR_DIRECTORY, "Not a directory"},
    {ERROR_INVALID_NAME, "Invalid argument"},
    {ERROR_FILENAME_EXCED_RANGE, "File name too long"},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
    {ERROR_NOT_ENOUGH_MEMORY, "Cannot allocate memory"},
    {ERROR_OUTOFMEMORY, "Cannot allocate memory"},
    {ERROR_NOT_READY, "No medium found"},
    {ERROR_WRITE_FAULT, "Input/output error"},
    {ERROR_READ_FAULT, "Input/output error"},
    {ERROR_CRC, "Input/output error"},
    {ERROR_IO_DEVICE, "Input/output error"},
    {ERROR_DEV_NOT_EXIST, "No such device"},
    {ERROR_NETNAME_DELETED, "Input/output error"},
    {ERROR_UNEXP_NET_ERR, "Input/output error"},
};

}  // namespace

std::string error_text(unsigned long code) {
    for (const Reason& reason : REASONS) {
        if (reason.code == code) return reason.text;
    }
    // The system's text in English only: a message in the operator's language
    // would be the one part of the tool's English message not in English.
    wchar_t* text = nullptr;
    // The system allocates the buffer, so the pointer's address is passed and the buffer is freed
    // with LocalFree. IGNORE_INSERTS leaves "%1"-style inserts as written.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result;
    if (length > 0 && text) {
        std::wstring wide(text, length);
        LocalFree(text);
        // Line breaks, spaces and periods are removed from the end, so "The network name cannot be
        // found.\r\n" ends at "found" and fits after a colon.
        while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' ||
                                 wide.back() == L' ' || wide.back() == L'.'))
            wide.pop_back();
        result = utf8_from_wide(wide);
    }
    // The text is empty when the system has no message for the code, so code 1234 reads "Windows
    // error 1234".
    return result.empty() ? "Windows error " + std::to_string(code) : result;
}
