#pragma once

#include <string>

// What each system supplies to error_text: which of the tool's reasons an
// error is, and the system's English text for the others.

// The reasons a run can meet, which the tool words itself.
enum class ErrorReason {
    OTHER,  // worded by the system
    NO_SUCH_FILE,
    PERMISSION_DENIED,
    NOT_PERMITTED,
    TOO_MANY_LINKS,
    READ_ONLY,
    NO_SPACE,
    QUOTA_EXCEEDED,
    FILE_TOO_LARGE,
    BUSY,
    TEXT_FILE_BUSY,
    FILE_EXISTS,
    NOT_A_DIRECTORY,
    IS_A_DIRECTORY,
    INVALID_ARGUMENT,
    NAME_TOO_LONG,
    TOO_MANY_OPEN_FILES,
    NO_MEMORY,
    NO_MEDIUM,
    IO_ERROR,
    NO_SUCH_DEVICE,
    NO_SUCH_DEVICE_OR_ADDRESS,
    STALE_HANDLE,
    NOT_SUPPORTED,
    BROKEN_PIPE,
};

// The reason the system's error `code` is (errno on Linux, a Windows error code on Windows).
ErrorReason error_reason(unsigned long code);
// The system's own English text for `code`, for a reason that is OTHER.
std::string system_error_english(unsigned long code);

// The reason the C runtime's errno value `error_number` is.
ErrorReason stream_error_reason(int error_number);
// The C runtime's English text for `error_number`, for a reason that is OTHER.
std::string stream_error_english(int error_number);
