// What the new output file takes over from the one it replaces, and what
// makes a file or its folder one that cannot be replaced.
#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>

#include "platform/output/linux/output_linux.h"
#include "platform/output/output_messages.h"
#include "platform/text/error_text.h"
#include "platform/text/messages.h"

namespace {

std::string user_name(uid_t uid) {
    passwd entry{}, *found = nullptr;
    char buffer[1024];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
    return std::to_string(uid);
}

std::string group_name(gid_t gid) {
    group entry{}, *found = nullptr;
    char buffer[1024];
    if (getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found) return found->gr_name;
    return std::to_string(gid);
}

std::string owner_text(uid_t uid, gid_t gid) {
    return user_name(uid) + ":" + group_name(gid);
}

// The chattr flags of the file `name` in the open folder `dir` ("" for the
// folder itself) that forbid a replace, as a message says them, or "".
std::string blocking_flag(int dir, const char* name) {
    struct statx st {};
    const int flags = AT_SYMLINK_NOFOLLOW | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dir, name, flags, STATX_BASIC_STATS, &st) != 0) return "";
    const uint64_t set = st.stx_attributes & st.stx_attributes_mask;
    if (set & STATX_ATTR_IMMUTABLE) return message_text(tr("immutable (chattr +i)"));
    if (set & STATX_ATTR_APPEND) return message_text(tr("append-only (chattr +a)"));
    return "";
}

// The first failure that libacl or libattr reports while copying.
struct CopyErrors {
    error_context context{record, nullptr, nullptr};
    int error_number = 0;
    static void record(error_context* context, const char*, ...) {
        auto* self = reinterpret_cast<CopyErrors*>(context);
        if (self->error_number == 0) self->error_number = errno != 0 ? errno : EIO;
    }
};

// Copies the access control list and the extended attributes of the old file
// (`source`, open, or -1 with `source_path` naming it) to the new file `fd`.
// Returns the note for what could not be kept.
std::string copy_acl_and_attributes(int source, const std::string& source_path, int fd,
                                    const std::string& shown, mode_t old_mode) {
    const std::string target_path = "/proc/self/fd/" + std::to_string(fd);
    std::string note;
    CopyErrors acl_errors;
    const int acl_copied =
        source >= 0 ? perm_copy_fd(source_path.c_str(), source, target_path.c_str(), fd,
                                   &acl_errors.context)
                    : perm_copy_file(source_path.c_str(), target_path.c_str(), &acl_errors.context);
    if (acl_copied != 0) {
        const std::string reason =
            error_text(acl_errors.error_number ? acl_errors.error_number : errno);
        // The group bits of a file with an access control list are its mask, an
        // upper bound for the users and groups it names: as plain bits they
        // could give the group more than it had.
        const int extended =
            source >= 0 ? acl_extended_fd(source) : acl_extended_file(source_path.c_str());
        note = message_text(
            extended != 0 && ::fchmod(fd, old_mode & 07707) == 0
                ? tr("The new {1} could not keep the access control list of the previous one: "
                     "{2}; only its owner and others have their access.")
                : tr("The new {1} could not keep the access control list of the previous one: "
                     "{2}."),
            {shown, reason});
    }
    CopyErrors attribute_errors;
    const int attributes_copied =
        source >= 0 ? attr_copy_fd(source_path.c_str(), source, target_path.c_str(), fd, nullptr,
                                   &attribute_errors.context)
                    : attr_copy_file(source_path.c_str(), target_path.c_str(), nullptr,
                                     &attribute_errors.context);
    if (attributes_copied != 0) {
        if (!note.empty()) note += " ";
        note += message_text(
            tr("The new {1} could not keep the extended attributes of the previous one: {2}."),
            {shown,
             error_text(attribute_errors.error_number ? attribute_errors.error_number : errno)});
    }
    return note;
}

void add_sentence(std::string* note, const std::string& sentence) {
    if (sentence.empty()) return;
    if (!note->empty()) *note += " ";
    *note += sentence;
}

}  // namespace

bool check_replaceable(int dir, const std::string& name, const std::string& shown,
                       const std::string& folder_text, const struct stat& old,
                       const struct stat& folder, std::string* err) {
    // A read-only file (or an immutable one) is refused as creating a file
    // over it would be.
    if (::faccessat(dir, name.c_str(), W_OK, AT_EACCESS) != 0) {
        *err = cannot_create(shown, error_text(errno));
        return false;
    }
    // An append-only file may be written, but not replaced.
    const std::string flag = blocking_flag(dir, name.c_str());
    if (!flag.empty()) {
        *err = message_text(tr("Cannot replace {1}: it is {2}."), {shown, flag});
        return false;
    }
    // In a sticky folder (/tmp, a shared folder) only the file's owner, the
    // folder's owner or the administrator may replace the file.
    const uid_t me = ::geteuid();
    if ((folder.st_mode & S_ISVTX) && me != 0 && me != old.st_uid && me != folder.st_uid) {
        *err = message_text(tr("Cannot replace {1}: it belongs to {2}, and in the folder {3} "
                               "(sticky bit set) only a file's owner may replace it."),
                            {shown, user_name(old.st_uid), folder_text});
        return false;
    }
    return true;
}

bool check_folder_flags(int dir, const std::string& shown, const std::string& folder_text,
                        std::string* err) {
    const std::string flag = blocking_flag(dir, "");
    if (flag.empty()) return true;
    *err = message_text(tr("Cannot create {1}: the folder {2} is {3}, so no file in it can be "
                           "replaced or removed."),
                        {shown, folder_text, flag});
    return false;
}

std::string keep_attributes(int dir, const std::string& name, int fd, const std::string& shown,
                            const struct stat& old) {
    std::string note;
    struct stat made {};
    if (::fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        const int error_number = errno;
        if (made.st_gid != old.st_gid) {
            const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
            (void)ignored;
        }
        ::fstat(fd, &made);
        note = owner_not_kept(shown, owner_text(made.st_uid, made.st_gid),
                              owner_text(old.st_uid, old.st_gid), error_text(error_number));
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(old.st_mode & 07777));
        add_sentence(&note, message_text(tr("The new {1} could not get the permissions {2} of the "
                                            "previous one: {3}."),
                                         {shown, mode, error_text(errno)}));
    }
    // The old file read through a descriptor where it may be read, else by
    // its name within the open folder: neither needs its content.
    int source = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    if (source >= 0 && (::fstat(source, &opened) != 0 || opened.st_dev != old.st_dev ||
                        opened.st_ino != old.st_ino)) {
        ::close(source);  // replaced since it was looked at: the name says the rest
        source = -1;
    }
    const std::string source_path =
        source >= 0 ? shown : "/proc/self/fd/" + std::to_string(dir) + "/" + name;
    add_sentence(&note, copy_acl_and_attributes(source, source_path, fd, shown, old.st_mode));
    if (source >= 0) ::close(source);
    return note;
}
