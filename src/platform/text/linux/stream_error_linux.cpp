#include "platform/text/linux/error_text.h"
#include "platform/text/stream_error.h"

// The C library's streams fail with the system's own errno values.
std::string stream_error_text(int error_number) {
    return error_text(error_number);
}
