/*
 * The Linux side of error_text's sorting: errno values become ErrorReason values, and their
 * English text is read under the "C" locale; stream errors take the same path, their errno values
 * being the system's.
 */
#include <errno.h>
#include <locale.h>
#include <string.h>

#include "platform/text/system_error.h"

ErrorReason error_reason(unsigned long code) {
    // Each errno the run can meet has its own reason; any other value, including a code beyond
    // int's range, is OTHER.
    switch (code) {
        case ENOENT: return ErrorReason::NO_SUCH_FILE;
        case EACCES: return ErrorReason::PERMISSION_DENIED;
        case EPERM: return ErrorReason::NOT_PERMITTED;
        case ELOOP: return ErrorReason::TOO_MANY_LINKS;
        case EROFS: return ErrorReason::READ_ONLY;
        case ENOSPC: return ErrorReason::NO_SPACE;
        case EDQUOT: return ErrorReason::QUOTA_EXCEEDED;
        case EFBIG: return ErrorReason::FILE_TOO_LARGE;
        case EBUSY: return ErrorReason::BUSY;
        case ETXTBSY: return ErrorReason::TEXT_FILE_BUSY;
        case EEXIST: return ErrorReason::FILE_EXISTS;
        case ENOTDIR: return ErrorReason::NOT_A_DIRECTORY;
        case EISDIR: return ErrorReason::IS_A_DIRECTORY;
        case EINVAL: return ErrorReason::INVALID_ARGUMENT;
        case ENAMETOOLONG: return ErrorReason::NAME_TOO_LONG;
        case EMFILE: return ErrorReason::TOO_MANY_OPEN_FILES;
        case ENOMEM: return ErrorReason::NO_MEMORY;
        case ENOMEDIUM: return ErrorReason::NO_MEDIUM;
        case EIO: return ErrorReason::IO_ERROR;
        case ENODEV: return ErrorReason::NO_SUCH_DEVICE;
        case ENXIO: return ErrorReason::NO_SUCH_DEVICE_OR_ADDRESS;
        case ESTALE: return ErrorReason::STALE_HANDLE;
        case EOPNOTSUPP: return ErrorReason::NOT_SUPPORTED;
        case EPIPE: return ErrorReason::BROKEN_PIPE;
        default: return ErrorReason::OTHER;
    }
}

// The C library's own English: its translations, where the system has them,
// would put a second language into the message.
std::string system_error_english(unsigned long code) {
    // Narrowed back to int, the type of errno values.
    const int error_number = static_cast<int>(code);
    // Made once, on the first call, and kept for the process; newlocale yields (locale_t)0 when it
    // fails.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    // Without that locale, strerror words it in the current locale instead.
    if (c_locale == static_cast<locale_t>(0)) return strerror(error_number);
    return strerror_l(error_number, c_locale);
}

// The C library's streams fail with the system's own errno values.
ErrorReason stream_error_reason(int error_number) {
    // A negative int widens to a large value, which matches no case and so is OTHER.
    return error_reason(static_cast<unsigned long>(error_number));
}

std::string stream_error_english(int error_number) {
    return system_error_english(static_cast<unsigned long>(error_number));
}
