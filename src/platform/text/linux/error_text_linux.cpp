#include <errno.h>
#include <locale.h>
#include <string.h>

#include "platform/text/linux/error_text.h"
#include "platform/text/messages.h"

namespace {

// The C library's English wording of the reasons a run can meet, given to the
// catalogue so that they read in the messages' language; null for the others.
const char* own_wording(int error_number) {
    switch (error_number) {
        case ENOENT: return tr("No such file or directory");
        case EACCES: return tr("Permission denied");
        case EPERM: return tr("Operation not permitted");
        case ELOOP: return tr("Too many levels of symbolic links");
        case EROFS: return tr("Read-only file system");
        case ENOSPC: return tr("No space left on device");
        case EDQUOT: return tr("Disk quota exceeded");
        case EFBIG: return tr("File too large");
        case EBUSY: return tr("Device or resource busy");
        case ETXTBSY: return tr("Text file busy");
        case EEXIST: return tr("File exists");
        case ENOTDIR: return tr("Not a directory");
        case EISDIR: return tr("Is a directory");
        case EINVAL: return tr("Invalid argument");
        case ENAMETOOLONG: return tr("File name too long");
        case EMFILE: return tr("Too many open files");
        case ENOMEM: return tr("Cannot allocate memory");
        case ENOMEDIUM: return tr("No medium found");
        case EIO: return tr("Input/output error");
        case ENODEV: return tr("No such device");
        case ENXIO: return tr("No such device or address");
        case ESTALE: return tr("Stale file handle");
        case EOPNOTSUPP: return tr("Operation not supported");
        case EPIPE: return tr("Broken pipe");
        default: return nullptr;
    }
}

}  // namespace

std::string error_text(int error_number) {
    if (const char* wording = own_wording(error_number)) return message_text(wording);
    // The C library's own English: its translations, where the system has them,
    // would put a second language into the message.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    if (c_locale == static_cast<locale_t>(0)) return strerror(error_number);
    return strerror_l(error_number, c_locale);
}
