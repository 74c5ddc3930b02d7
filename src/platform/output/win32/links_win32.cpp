// Following a path through symbolic links and junctions to the file it ends
// at, and naming it as the system does.
#include "platform/output/win32/links_win32.h"

#include <winioctl.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/output/output_messages.h"
#include "platform/text/error_text.h"
#include "platform/text/win32/wide_text.h"

namespace {

// As many links as the system itself follows before it gives up.
constexpr int MAX_LINKS = 63;

// A path in the form the operator writes: without the "\\?\" (or, in a
// link's data, "\??\") before it, and with "\\" for a network share's "UNC\".
std::wstring without_prefix(const std::wstring& path) {
    for (const wchar_t* prefix : {L"\\\\?\\", L"\\??\\"}) {
        if (path.rfind(prefix, 0) != 0) continue;
        const std::wstring rest = path.substr(std::wcslen(prefix));
        return rest.rfind(L"UNC\\", 0) == 0 ? L"\\\\" + rest.substr(4) : rest;
    }
    return path;
}

// Where the open file or folder `handle` is now, absolute; empty when the
// system cannot tell.
std::wstring final_path_of(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return L"";
        if (n < path.size()) {
            path.resize(n);
            return without_prefix(path);
        }
        path.resize(n);  // the size needed, the terminating null included
    }
}

// Where the symbolic link or junction `link` points, absolute; empty when
// `link` is none or cannot be read.
std::wstring link_target(const std::wstring& link) {
    const HANDLE handle =
        CreateFileW(link.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return L"";
    std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD size = 0;
    const bool read = DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                      static_cast<DWORD>(data.size()), &size, nullptr);
    CloseHandle(handle);
    // The reparse data: a tag, two lengths, then the offsets and lengths in
    // bytes of the name the system follows and of the name to show, a link's
    // flags and the names themselves.
    constexpr size_t NAMES_AT = 16;
    if (!read || size < NAMES_AT) return L"";
    ULONG tag = 0;
    std::memcpy(&tag, data.data(), sizeof tag);
    USHORT fields[4] = {};  // substitute offset and length, print offset and length
    std::memcpy(fields, data.data() + 8, sizeof fields);
    size_t names = NAMES_AT;
    bool relative = false;
    if (tag == IO_REPARSE_TAG_SYMLINK) {
        ULONG flags = 0;
        std::memcpy(&flags, data.data() + NAMES_AT, sizeof flags);
        relative = (flags & 1) != 0;  // SYMLINK_FLAG_RELATIVE
        names += sizeof flags;
    } else if (tag != IO_REPARSE_TAG_MOUNT_POINT) {
        return L"";
    }
    auto name_at = [&](USHORT offset, USHORT length) {
        if (names + offset + length > size) return std::wstring();
        std::wstring name(length / sizeof(wchar_t), L'\0');
        std::memcpy(name.data(), data.data() + names + offset, name.size() * sizeof(wchar_t));
        return name;
    };
    std::wstring target = name_at(fields[2], fields[3]);
    if (target.empty()) target = without_prefix(name_at(fields[0], fields[1]));
    if (target.empty()) return L"";
    return full_path(relative ? folder_of(link) + L"\\" + target : target);
}

// Why the link `full`, which could not be opened (with `open_error`), cannot
// be followed: where it ends when that does not exist, or the system's reason.
std::string unfollowable(const std::wstring& full, DWORD open_error) {
    std::wstring current = full;
    for (int links = 0; open_error != ERROR_CANT_RESOLVE_FILENAME && links < MAX_LINKS; ++links) {
        const std::wstring next = link_target(current);
        if (next.empty()) break;
        if (GetFileAttributesW(next.c_str()) == INVALID_FILE_ATTRIBUTES)
            return link_to_nothing(utf8_from_wide(next));
        current = next;
    }
    return error_text(open_error);
}

// Opens `path`, file or folder, through any links, for no access at all: only
// where it is and what it is, which no program that holds it open can refuse.
HANDLE open_to_locate(const std::wstring& path) {
    return CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::wstring full_path(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size) return path;
    full.resize(n);
    return full;
}

std::wstring folder_of(const std::wstring& full) {
    const size_t separator = full.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return full;
    std::wstring folder = full.substr(0, separator);
    if (folder.empty() || folder.back() == L':' || folder.find_first_not_of(L"\\/") == folder.npos)
        folder += L'\\';
    return folder;
}

std::wstring located(const std::wstring& path) {
    const HANDLE handle = open_to_locate(path);
    if (handle == INVALID_HANDLE_VALUE) return L"";
    const std::wstring where = final_path_of(handle);
    CloseHandle(handle);
    return where;
}

std::wstring joined(const std::wstring& folder, const std::wstring& name) {
    return folder.empty() || folder.back() == L'\\' ? folder + name : folder + L'\\' + name;
}

bool follow_links(const std::wstring& path, std::wstring* final, std::string* reason) {
    const std::wstring full = full_path(path);
    *final = full;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Under wine, links that go round show here: nothing can be read of them.
        if (GetLastError() == ERROR_CANT_RESOLVE_FILENAME) {
            *reason = error_text(ERROR_CANT_RESOLVE_FILENAME);
            return false;
        }
        const std::wstring folder = located(folder_of(full));
        if (!folder.empty())
            *final = joined(folder, std::filesystem::path(full).filename().native());
        return true;
    }
    const HANDLE handle = open_to_locate(path);
    if (handle == INVALID_HANDLE_VALUE) {
        if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;  // the checks to come tell
        *reason = unfollowable(full, GetLastError());
        return false;
    }
    const std::wstring where = final_path_of(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool folder = GetFileInformationByHandle(handle, &info) &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(handle);
    if (where.empty()) return true;
    *final = where;
    // A link to a folder shows as a reparse point, under wine as well.
    if (folder && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        *reason = link_to_folder(utf8_from_wide(where));
        return false;
    }
    return true;
}
