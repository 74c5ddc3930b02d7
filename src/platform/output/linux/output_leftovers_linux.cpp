// The temporary files that runs ended by force left beside an output file:
// found by the names that only the writing program gives them, removed under the lock.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/output/linux/output_linux.h"

void remove_leftovers(SystemFile& file, std::string_view tool, int* count, uint64_t* bytes) {
    const int folder = file.folder_fd;
    const int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return;
    DIR* listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return;
    }
    // Under the lock no live run writes here: every temporary file of this
    // name is one that a run ended by force (SIGKILL, a CPU limit) left,
    // whichever user it ran as; the folder says who may remove it.
    while (const dirent* entry = ::readdir(listing)) {
        if (!is_temporary_name(entry->d_name, file.name, tool)) continue;
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(folder, entry->d_name, 0) == 0) {
            ++*count;
            *bytes += static_cast<uint64_t>(st.st_size);
        }
    }
    ::closedir(listing);
}
