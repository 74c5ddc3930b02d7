/*
 * Words Windows error codes for display in the user's language and the terminal's encoding. Codes
 * that Linux has a name for get the tool's own Linux-style wording, passed through tr and
 * message_text. Any other code gets the system's English message from FormatMessageW, with its
 * trailing newline and period removed. When the system has no text at all, it gets a translated
 * "Windows error <code>".
 */
#include "platform/text/win32/error_text.h"

#include <windows.h>

#include "platform/text/messages.h"
#include "platform/text/win32/wide_text.h"

namespace {

// The tool's own wording of `code`, in the user's language, or null.
const char* own_wording(unsigned long code) {
    // Several codes share one wording. A missing drive and a missing network share, for example,
    // both read as "No such file or directory".
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return tr("No such file or directory");
        case ERROR_ACCESS_DENIED: return tr("Permission denied");
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_INVALID_OWNER: return tr("Operation not permitted");
        case ERROR_CANT_RESOLVE_FILENAME: return tr("Too many levels of symbolic links");
        case ERROR_WRITE_PROTECT: return tr("Read-only file system");
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return tr("No space left on device");
        case ERROR_FILE_TOO_LARGE: return tr("File too large");
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return tr("Device or resource busy");
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return tr("File exists");
        case ERROR_DIRECTORY: return tr("Not a directory");
        case ERROR_INVALID_NAME: return tr("Invalid argument");
        case ERROR_FILENAME_EXCED_RANGE: return tr("File name too long");
        case ERROR_TOO_MANY_OPEN_FILES: return tr("Too many open files");
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return tr("Cannot allocate memory");
        case ERROR_NOT_READY: return tr("No medium found");
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_CRC:
        case ERROR_IO_DEVICE:
        case ERROR_NETNAME_DELETED:
        case ERROR_UNEXP_NET_ERR: return tr("Input/output error");
        case ERROR_DEV_NOT_EXIST: return tr("No such device");
        default: return nullptr;
    }
}

}  // namespace

std::string error_text(unsigned long code) {
    if (const char* wording = own_wording(code)) return message_text(wording);
    // The system's own text, in English: which languages it has depends on
    // the system's language packs, not on the tool's catalogue.
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text itself, so the address of
    // `text` is passed in place of a buffer and must be freed with LocalFree. IGNORE_INSERTS
    // leaves any "%1" in the message as it stands, since no arguments are given.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result;
    // `length` counts characters without the terminating null, so `wide` holds exactly the
    // message.
    if (length > 0 && text) {
        std::wstring wide(text, length);
        LocalFree(text);
        // System messages end in a period and a line break. Stripping them lets the text follow a
        // colon in the tool's sentences: "Access is denied.\r\n" becomes "Access is denied".
        while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' ||
                                 wide.back() == L' ' || wide.back() == L'.'))
            wide.pop_back();
        result = utf8_from_wide(wide);
    }
    // The text is empty when the system knows no message for the code. Error 1234 with no message
    // thus reads "Windows error 1234", in the messages' language.
    return result.empty() ? message_text(tr("Windows error {1}"), {std::to_string(code)}) : result;
}
