// The end of a commit on Linux: the complete new file put in place of the
// target, unless the target or its folder changed during the run, and the
// folder written to disk.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/output/linux/output_file_linux.h"
#include "platform/output/output_file.h"
#include "platform/text/error_text.h"
#include "platform/text/messages.h"

namespace {

// Names tried for a new file that cannot take the target's place.
constexpr int MAX_FREE_NAMES = 100;

// The `number`th name tried beside `name` for a new file kept there:
// "<name>.new", then "<name>.new-2" and on, within the longest name allowed.
std::string free_name(const std::string& name, int number) {
    const std::string suffix = number == 1 ? ".new" : ".new-" + std::to_string(number);
    size_t keep = std::min(name.size(), MAX_NAME_BYTES - suffix.size());
    while (keep > 0 && keep < name.size() &&
           (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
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

}  // namespace

OutputFile::Identity OutputFile::identity_of(const struct stat& st) {
    return {true,
            static_cast<uint64_t>(st.st_dev),
            static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size),
            static_cast<uint64_t>(st.st_nlink),
            st.st_ctim.tv_sec,
            st.st_ctim.tv_nsec};
}

bool OutputFile::put_in_place(int kept, std::string* err) {
    const int folder = static_cast<int>(open_folder_);
    struct stat folder_stat {};
    if (::fstat(folder, &folder_stat) == 0 && folder_stat.st_nlink == 0) {
        *err = message_text(tr("Cannot create {1}: the folder {2} was removed during the run."),
                            {shown(), escape_controls(folder_now(folder, folder_.native()))});
        remove_temporary();
        return false;
    }
    // What is at the name now must be what was there at the start: a file
    // that something else wrote, or put there, during the run is kept.
    struct stat now {};
    const bool present = ::fstatat(folder, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (present && !(identity_of(now) == start_)) {
        keep_beside(err);
        release_lock();
        return false;
    }
    // Within the open folder, wherever it is now. The name is the end of any
    // link, so the link stays and the file it points to is replaced. Where
    // nothing is, nothing may come between the look and the rename.
    const bool renamed = present
                             ? ::renameat(folder, temp_name_.c_str(), folder, name_.c_str()) == 0
                             : rename_unless_taken(folder, temp_name_.c_str(), name_.c_str());
    if (!renamed && errno == EEXIST) {
        keep_beside(err);
        release_lock();
        return false;
    }
    if (!renamed) {
        *err = describe(tr("Cannot replace {1}: {2}"), shown(), errno);
        const std::string left =
            escape_controls(folder_now(folder, folder_.native()) + "/" + temp_name_.native());
        if (!remove_temporary()) {
            *err += message_text(tr("; the new file could not be removed either and stays as {1}"),
                                 {left});
            cleanup_.clear();
            temp_name_.clear();
            temp_path_.clear();
        }
        return false;
    }
    cleanup_.clear();
    temp_name_.clear();
    temp_path_.clear();
    absolute_path_ = folder_now(folder, folder_.native()) + "/" + name_.native();
    if (start_.present && start_.links > 1) {
        const std::string shown_path = escape_controls(absolute_path_);
        notes_.push_back(
            start_.links == 2
                ? message_text(tr("The previous {1} had another name (a hard link): that name "
                                  "keeps the previous content."),
                               {shown_path})
                : message_text(tr("The previous {1} had {2} other names (hard links): they keep "
                                  "the previous content."),
                               {shown_path, std::to_string(start_.links - 1)}));
    }
    flush_folder(kept);
    release_lock();
    return true;
}

void OutputFile::keep_beside(std::string* err) {
    const int folder = static_cast<int>(open_folder_);
    for (int number = 1; number <= MAX_FREE_NAMES; ++number) {
        const std::string name = free_name(name_.native(), number);
        if (rename_unless_taken(folder, temp_name_.c_str(), name.c_str())) {
            cleanup_.clear();
            temp_name_.clear();
            temp_path_.clear();
            *err = message_text(
                tr("{1} changed during the run, so it was not replaced: it stays "
                   "as it now is, and the new file is {2}."),
                {shown(), escape_controls(folder_now(folder, folder_.native()) + "/" + name)});
            return;
        }
        if (errno != EEXIST) break;
    }
    const int error_number = errno;
    remove_temporary();
    *err = message_text(tr("{1} changed during the run, so it was not replaced; the new file "
                           "could not be kept beside it: {2}"),
                        {shown(), error_text(error_number)});
}

void OutputFile::flush_folder(int kept) {
    // The file is in place; only its survival through a power cut is in doubt.
    if (fsync(static_cast<int>(open_folder_)) == 0) return;
    int error_number = errno;
    // A folder that may be written but not read is open only as a path, which
    // cannot be written to disk: its whole file system is, through the new file.
    if (error_number == EBADF) {
        if (::syncfs(kept) == 0) return;
        error_number = errno;
    }
    notes_.push_back(message_text(tr("The folder of {1} could not be written to disk: {2}; "
                                     "the new file may not survive a power cut."),
                                  {escape_controls(absolute_path_), error_text(error_number)}));
}
