/*
 * Words a system error code or a stream's errno value: each is first sorted into an ErrorReason,
 * and a reason with its own English wording goes to message_text, while every other reason falls
 * back to the system's English text.
 */
#include "platform/text/error_text.h"

#include "platform/text/messages.h"
#include "platform/text/system_error.h"

namespace {

// The C library's English wording of the reasons a run can meet, given to the
// catalogue so that they read in the messages' language; null for the others.
const char* own_wording(ErrorReason reason) {
    // One case for each ErrorReason; OTHER has no wording, so its codes keep the system's English.
    switch (reason) {
        case ErrorReason::OTHER: return nullptr;
        case ErrorReason::NO_SUCH_FILE: return tr("No such file or directory");
        case ErrorReason::PERMISSION_DENIED: return tr("Permission denied");
        case ErrorReason::NOT_PERMITTED: return tr("Operation not permitted");
        case ErrorReason::TOO_MANY_LINKS: return tr("Too many levels of symbolic links");
        case ErrorReason::READ_ONLY: return tr("Read-only file system");
        case ErrorReason::NO_SPACE: return tr("No space left on device");
        case ErrorReason::QUOTA_EXCEEDED: return tr("Disk quota exceeded");
        case ErrorReason::FILE_TOO_LARGE: return tr("File too large");
        case ErrorReason::BUSY: return tr("Device or resource busy");
        case ErrorReason::TEXT_FILE_BUSY: return tr("Text file busy");
        case ErrorReason::FILE_EXISTS: return tr("File exists");
        case ErrorReason::NOT_A_DIRECTORY: return tr("Not a directory");
        case ErrorReason::IS_A_DIRECTORY: return tr("Is a directory");
        case ErrorReason::INVALID_ARGUMENT: return tr("Invalid argument");
        case ErrorReason::NAME_TOO_LONG: return tr("File name too long");
        case ErrorReason::TOO_MANY_OPEN_FILES: return tr("Too many open files");
        case ErrorReason::NO_MEMORY: return tr("Cannot allocate memory");
        case ErrorReason::NO_MEDIUM: return tr("No medium found");
        case ErrorReason::IO_ERROR: return tr("Input/output error");
        case ErrorReason::NO_SUCH_DEVICE: return tr("No such device");
        case ErrorReason::NO_SUCH_DEVICE_OR_ADDRESS: return tr("No such device or address");
        case ErrorReason::STALE_HANDLE: return tr("Stale file handle");
        case ErrorReason::NOT_SUPPORTED: return tr("Operation not supported");
        case ErrorReason::BROKEN_PIPE: return tr("Broken pipe");
    }
    // Reached only for a value outside the enumerators, which is then worded as OTHER is.
    return nullptr;
}

}  // namespace

std::string error_text(unsigned long code) {
    // A code sorted into OTHER, or into no case, gets system_error_english's text instead.
    if (const char* wording = own_wording(error_reason(code))) return message_text(wording);
    return system_error_english(code);
}

std::string stream_error_text(int error_number) {
    // The same path as error_text, but stream_error_reason and stream_error_english sort and word
    // the errno value of a failed C stream.
    if (const char* wording = own_wording(stream_error_reason(error_number)))
        return message_text(wording);
    return stream_error_english(error_number);
}
