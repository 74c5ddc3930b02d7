/*
 * Sorts Windows error codes and C runtime errno values into ErrorReason values. Windows codes get
 * the reason Linux gives the same failure, and codes that fit no reason come out as OTHER. For
 * OTHER, system_error_english and stream_error_english supply text: the system's English message,
 * trimmed, or the runtime's strerror text.
 */
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/text/messages.h"
#include "platform/text/system_error.h"
#include "platform/text/win32/wide_text.h"

// Worded as Linux words the same failure, so that the tool's messages read the
// same on both systems.
ErrorReason error_reason(unsigned long code) {
    // Several codes map to one reason. For example, ERROR_DISK_FULL and ERROR_HANDLE_DISK_FULL are
    // both NO_SPACE, and six read, write and network faults are all IO_ERROR.
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return ErrorReason::NO_SUCH_FILE;
        case ERROR_ACCESS_DENIED: return ErrorReason::PERMISSION_DENIED;
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_INVALID_OWNER: return ErrorReason::NOT_PERMITTED;
        case ERROR_CANT_RESOLVE_FILENAME: return ErrorReason::TOO_MANY_LINKS;
        case ERROR_WRITE_PROTECT: return ErrorReason::READ_ONLY;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ErrorReason::NO_SPACE;
        case ERROR_FILE_TOO_LARGE: return ErrorReason::FILE_TOO_LARGE;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return ErrorReason::BUSY;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return ErrorReason::FILE_EXISTS;
        case ERROR_DIRECTORY: return ErrorReason::NOT_A_DIRECTORY;
        case ERROR_INVALID_NAME: return ErrorReason::INVALID_ARGUMENT;
        case ERROR_FILENAME_EXCED_RANGE: return ErrorReason::NAME_TOO_LONG;
        case ERROR_TOO_MANY_OPEN_FILES: return ErrorReason::TOO_MANY_OPEN_FILES;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ErrorReason::NO_MEMORY;
        case ERROR_NOT_READY: return ErrorReason::NO_MEDIUM;
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_CRC:
        case ERROR_IO_DEVICE:
        case ERROR_NETNAME_DELETED:
        case ERROR_UNEXP_NET_ERR: return ErrorReason::IO_ERROR;
        case ERROR_DEV_NOT_EXIST: return ErrorReason::NO_SUCH_DEVICE;
        // Any unlisted code is OTHER, for which callers fetch the system's text with
        // system_error_english.
        default: return ErrorReason::OTHER;
    }
}

// The system's own text, in English: which languages it has depends on the
// system's language packs, not on the tool's catalogue.
std::string system_error_english(unsigned long code) {
    wchar_t* text = nullptr;
    // The system allocates the buffer, so the pointer's address is passed and the buffer is freed
    // with LocalFree. IGNORE_INSERTS keeps "%1"-style inserts literal, because no arguments are
    // passed.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result;
    if (length > 0 && text) {
        std::wstring wide(text, length);
        LocalFree(text);
        // Trailing line breaks, spaces and periods go, so "The device is not ready.\r\n" ends at
        // "ready" and fits after a colon.
        while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' ||
                                 wide.back() == L' ' || wide.back() == L'.'))
            wide.pop_back();
        result = utf8_from_wide(wide);
    }
    // The fallback for a code the system has no text for goes through tr and message_text, so
    // unlike the system's text it is in the messages' language.
    return result.empty() ? message_text(tr("Windows error {1}"), {std::to_string(code)}) : result;
}

// The C runtime's errno values that a write to a stream can meet.
ErrorReason stream_error_reason(int error_number) {
    // Only seven errno values get a reason; every other value is OTHER.
    switch (error_number) {
        case ENOSPC: return ErrorReason::NO_SPACE;
        case EPIPE: return ErrorReason::BROKEN_PIPE;
        case EIO: return ErrorReason::IO_ERROR;
        case EACCES: return ErrorReason::PERMISSION_DENIED;
        case EINVAL: return ErrorReason::INVALID_ARGUMENT;
        case EFBIG: return ErrorReason::FILE_TOO_LARGE;
        case ENOMEM: return ErrorReason::NO_MEMORY;
        default: return ErrorReason::OTHER;
    }
}

// The C runtime's own words, English whatever the system's language.
std::string stream_error_english(int error_number) {
    // strerror's text comes from the C runtime, in English, and is copied into the returned
    // string.
    return std::strerror(error_number);
}
