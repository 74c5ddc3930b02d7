#include <cerrno>
#include <cstring>

#include "platform/text/messages.h"
#include "platform/text/stream_error.h"

namespace {

// The C runtime's errno values that a write to a stream can meet, worded as
// Linux words them; null for the others.
const char* own_wording(int error_number) {
    switch (error_number) {
        case ENOSPC: return tr("No space left on device");
        case EPIPE: return tr("Broken pipe");
        case EIO: return tr("Input/output error");
        case EACCES: return tr("Permission denied");
        case EINVAL: return tr("Invalid argument");
        case EFBIG: return tr("File too large");
        case ENOMEM: return tr("Cannot allocate memory");
        default: return nullptr;
    }
}

}  // namespace

std::string stream_error_text(int error_number) {
    if (const char* wording = own_wording(error_number)) return message_text(wording);
    // The C runtime's own words, English whatever the system's language.
    return std::strerror(error_number);
}
