// The end of a commit on Linux: the complete new file put in place of the
// target, unless the target or its folder changed during the run, and the
// folder written to disk.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/output/linux/output_linux.h"
#include "platform/output/output_messages.h"
#include "platform/text/error_text.h"
#include "platform/text/messages.h"
#include "platform/text/utf8.h"

namespace {

// Names tried for a new file that cannot take the target's place.
constexpr int MAX_FREE_NAMES = 100;

// The `number`th name tried beside `name` for a new file kept there:
// "<name>.new", then "<name>.new-2" and on, within the longest name allowed.
std::string free_name(const std::string& name, int number) {
    const std::string suffix = number == 1 ? ".new" : ".new-" + std::to_string(number);
    size_t keep = std::min(name.size(), MAX_NAME_BYTES - suffix.size());
    while (keep > 0 && keep < name.size() && utf8_continuation(name[keep])) --keep;
    return name.substr(0, keep) + suffix;
}

// Renames `from` to `to` in `dir` unless `to` is taken; false with errno set.
bool rename_unless_taken(int dir, const char* from, const char* to) {
    if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    // A file system without RENAME_NOREPLACE: a new link fails as well on a taken name.
    if (::linkat(dir, from, dir, to, 0) != 0) return false;
    ::unlinkat(dir, from, 0);
    return true;
}

// Leaves the complete new file under a free name beside a target that changed
// during the run, and says so in `err`: LEFT, or REFUSED when it cannot.
Placing keep_beside(SystemFile& file, const std::string& shown, std::string* err) {
    for (int number = 1; number <= MAX_FREE_NAMES; ++number) {
        const std::string name = free_name(file.name, number);
        if (rename_unless_taken(file.folder_fd, file.temp_name.c_str(), name.c_str())) {
            *err = message_text(
                tr("{1} changed during the run, so it was not replaced: it stays "
                   "as it now is, and the new file is {2}."),
                {shown, escape_controls(folder_now(file.folder_fd, file.folder) + "/" + name)});
            return Placing::LEFT;
        }
        if (errno != EEXIST) break;
    }
    const int error_number = errno;
    *err = message_text(tr("{1} changed during the run, so it was not replaced; the new file "
                           "could not be kept beside it: {2}"),
                        {shown, error_text(error_number)});
    return Placing::REFUSED;
}

}  // namespace

Identity identity_of(const struct stat& st) {
    return {true,
            static_cast<uint64_t>(st.st_dev),
            static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size),
            static_cast<uint64_t>(st.st_nlink),
            st.st_ctim.tv_sec,
            st.st_ctim.tv_nsec};
}

Placing put_in_place(SystemFile& file, const std::string& shown, Placed* placed, std::string* err) {
    const int folder = file.folder_fd;
    struct stat folder_stat {};
    if (::fstat(folder, &folder_stat) == 0 && folder_stat.st_nlink == 0) {
        *err = message_text(tr("Cannot create {1}: the folder {2} was removed during the run."),
                            {shown, escape_controls(folder_now(folder, file.folder))});
        return Placing::REFUSED;
    }
    // What is at the name now must be what was there at the start: a file
    // that something else wrote, or put there, during the run is kept.
    struct stat now {};
    const bool present = ::fstatat(folder, file.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (present && !(identity_of(now) == file.start)) return keep_beside(file, shown, err);
    // Within the open folder, wherever it is now. The name is the end of any
    // link, so the link stays and the file it points to is replaced. Where
    // nothing is, nothing may come between the look and the rename.
    const char* temp = file.temp_name.c_str();
    const bool renamed = present ? ::renameat(folder, temp, folder, file.name.c_str()) == 0
                                 : rename_unless_taken(folder, temp, file.name.c_str());
    if (!renamed && errno == EEXIST) return keep_beside(file, shown, err);
    if (!renamed) {
        *err = cannot_replace(shown, error_text(errno));
        return Placing::REFUSED;
    }
    placed->where = folder_now(folder, file.folder) + "/" + file.name;
    if (file.start.present && file.start.links > 1) placed->other_names = file.start.links - 1;
    return Placing::PLACED;
}

bool flush_folder(SystemFile& file, std::string* reason) {
    if (fsync(file.folder_fd) == 0) return true;
    int error_number = errno;
    // A folder that may be written but not read is open only as a path, which
    // cannot be written to disk: its whole file system is, through the new file.
    if (error_number == EBADF) {
        if (::syncfs(file.kept) == 0) return true;
        error_number = errno;
    }
    *reason = error_text(error_number);
    return false;
}
