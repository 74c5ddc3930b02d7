#include "platform/output/win32/target_kind_win32.h"

#include <cwctype>
#include <string_view>

#include "platform/output/win32/sharing_retry.h"

namespace {

// Opens `path` for nothing at all: only what it is. A Unix FIFO under wine
// is opened without waiting for its other end.
HANDLE open_to_look(const std::wstring& path) {
    return CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

constexpr std::wstring_view DEVICE_PREFIX = L"\\\\.\\";
constexpr std::wstring_view LITERAL_PREFIX = L"\\\\?\\";

bool starts_without_case(std::wstring_view text, std::wstring_view start) {
    return text.size() >= start.size() && _wcsnicmp(text.data(), start.data(), start.size()) == 0;
}

// Whether `rest`, what follows "\\.\" or "\\?\", is a path in a file system:
// a drive's "C:\...", a share's "UNC\...", a volume's "Volume{...}\...".
// What else follows (NUL, COM1, C: alone, PhysicalDrive0, pipe\...) is a device.
bool names_file_system(std::wstring_view rest) {
    const bool drive =
        rest.size() >= 3 && rest[1] == L':' && rest[2] == L'\\' &&
        ((rest[0] >= L'A' && rest[0] <= L'Z') || (rest[0] >= L'a' && rest[0] <= L'z'));
    if (drive || starts_without_case(rest, L"UNC\\")) return true;
    return starts_without_case(rest, L"Volume{") && rest.find(L"}\\") != std::wstring_view::npos;
}

// What follows the namespace prefix of `full`, when it has one.
bool namespace_rest(std::wstring_view full, std::wstring_view* rest) {
    for (const std::wstring_view prefix : {DEVICE_PREFIX, LITERAL_PREFIX}) {
        if (full.substr(0, prefix.size()) != prefix) continue;
        *rest = full.substr(prefix.size());
        return true;
    }
    return false;
}

}  // namespace

bool is_device_path(const std::wstring& full) {
    std::wstring_view rest;
    return namespace_rest(full, &rest) && !names_file_system(rest);
}

std::wstring file_path_of_device_path(const std::wstring& full) {
    std::wstring_view rest;
    if (full.substr(0, DEVICE_PREFIX.size()) != DEVICE_PREFIX || !namespace_rest(full, &rest) ||
        !names_file_system(rest))
        return L"";
    return std::wstring(LITERAL_PREFIX) + std::wstring(rest);
}

TargetKind kind_of_type(DWORD type) {
    switch (type) {
        case FILE_TYPE_DISK: return TargetKind::MISSING;
        case FILE_TYPE_CHAR: return TargetKind::CHARACTER_DEVICE;
        case FILE_TYPE_PIPE: return TargetKind::FIFO;
        default: return TargetKind::OTHER;
    }
}

TargetKind device_kind(const std::wstring& full, DWORD* error) {
    HANDLE handle = open_to_look(full);
    // CON opens only for reading or writing: which of the two it is depends on that.
    if (handle == INVALID_HANDLE_VALUE)
        handle = CreateFileW(full.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return TargetKind::OTHER;
    }
    const TargetKind kind = kind_of_type(GetFileType(handle));
    CloseHandle(handle);
    *error = ERROR_SUCCESS;
    // A volume or a disk: what is written on it is no file.
    return kind == TargetKind::MISSING ? TargetKind::BLOCK_DEVICE : kind;
}

TargetKind kind_at(const std::wstring& path, DWORD attributes) {
    const bool shown = attributes != INVALID_FILE_ATTRIBUTES;
    if (shown && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return TargetKind::FOLDER;
    // Under wine a Unix device or FIFO has no attributes, but opens.
    const HANDLE handle = open_to_look(path);
    if (handle == INVALID_HANDLE_VALUE)  // the checks to come tell
        return shown ? TargetKind::REGULAR : TargetKind::MISSING;
    const TargetKind kind = kind_of_type(GetFileType(handle));
    CloseHandle(handle);
    return kind == TargetKind::MISSING ? TargetKind::REGULAR : kind;
}

std::wstring missing_drive(const std::wstring& path) {
    const bool literal = path.substr(0, LITERAL_PREFIX.size()) == LITERAL_PREFIX;
    const std::wstring full = literal ? path.substr(LITERAL_PREFIX.size()) : path;
    if (full.size() < 3 || full[1] != L':' || full[2] != L'\\') return L"";
    const std::wstring root = full.substr(0, 3);
    if (GetDriveTypeW(root.c_str()) != DRIVE_NO_ROOT_DIR) return L"";
    return std::wstring(1, static_cast<wchar_t>(std::towupper(full[0]))) + L":";
}
