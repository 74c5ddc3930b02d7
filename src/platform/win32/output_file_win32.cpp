#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "platform/output_file.h"
#include "platform/win32/error_text.h"
#include "platform/win32/sharing_retry.h"
#include "platform/win32/wide_text.h"

namespace {

constexpr char IS_A_DIRECTORY[] = "Is a directory";
constexpr char OPEN_ELSEWHERE[] = "the file is open in another program.";
constexpr wchar_t LOCK_SUFFIX[] = L".lock";
// As many links as the system itself follows before it gives up.
constexpr int MAX_LINKS = 63;
// What a new file takes of the old one's attributes. It is marked for the
// next backup (archive), as every changed file is.
constexpr DWORD KEPT_ATTRIBUTES =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr SECURITY_INFORMATION OWNER_GROUP =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;

bool is_sharing_violation(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

HANDLE handle_of(intptr_t file) {
    return reinterpret_cast<HANDLE>(file);  // NOLINT(performance-no-int-to-ptr)
}

// `path` made absolute, in UTF-16; `path` itself when that fails.
std::wstring full_path(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size) return path;
    full.resize(n);
    return full;
}

// The folder part of an absolute path, with no separator at its end except
// for a drive's root ("C:\").
std::wstring folder_of(const std::wstring& full) {
    const size_t separator = full.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return full;
    std::wstring folder = full.substr(0, separator);
    if (folder.empty() || folder.back() == L':' || folder.find_first_not_of(L"\\/") == folder.npos)
        folder += L'\\';
    return folder;
}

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
            return "it is a link to " + utf8_from_wide(next) + ", which does not exist.";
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

// Where the file or folder `path` really is, absolute; empty when the system cannot tell.
std::wstring located(const std::wstring& path) {
    const HANDLE handle = open_to_locate(path);
    if (handle == INVALID_HANDLE_VALUE) return L"";
    const std::wstring where = final_path_of(handle);
    CloseHandle(handle);
    return where;
}

// `name` in the folder `folder`.
std::wstring joined(const std::wstring& folder, const std::wstring& name) {
    return folder.empty() || folder.back() == L'\\' ? folder + name : folder + L'\\' + name;
}

// Follows `path` through any links to the file it ends at, absolute, in
// `final`; a new file ends in its folder as that really is. Refuses a link
// that ends at nothing or at a folder, or goes round, with why in `reason`.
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
        *reason = "it is a link to the folder " + utf8_from_wide(where) + ".";
        return false;
    }
    return true;
}

// Why the existing file `path`, whose attributes are `attributes`, cannot be
// replaced; ERROR_SUCCESS when it can.
DWORD replace_error(const std::wstring& path, DWORD attributes) {
    // A read-only file is refused as creating a file over it would be.
    if (attributes & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
    // Replacing needs the right to write and delete the old file, which no
    // other program may hold open without sharing that.
    const HANDLE old = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, SHARE_ALL, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (old == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(old);
    return ERROR_SUCCESS;
}

std::string describe(const char* what, const std::string& path, const std::string& reason) {
    return std::string(what) + " " + path + ": " + reason;
}

std::string utf8(const std::filesystem::path& path) {
    return utf8_from_wide(path.native());
}

// An account as the system names it, DOMAIN\name, or its SID when it has no name here.
std::string account_name(PSID sid) {
    wchar_t name[256];
    wchar_t domain[256];
    DWORD name_size = 256;
    DWORD domain_size = 256;
    SID_NAME_USE use{};
    if (sid && LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use))
        return utf8_from_wide(domain_size > 0 ? std::wstring(domain) + L"\\" + name : name);
    wchar_t* text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text)) return "?";
    const std::string result = utf8_from_wide(text);
    LocalFree(text);
    return result;
}

std::string owner_text(PSID owner, PSID group) {
    return account_name(owner) + ":" + account_name(group);
}

// The owner and group of the open file `secured`, as owner_text writes them.
std::string owner_text_of(HANDLE secured) {
    PSID owner = nullptr;
    PSID group = nullptr;
    PSECURITY_DESCRIPTOR security = nullptr;
    if (GetSecurityInfo(secured, SE_FILE_OBJECT, OWNER_GROUP, &owner, &group, nullptr, nullptr,
                        &security) != ERROR_SUCCESS)
        return "?:?";
    const std::string text = owner_text(owner, group);
    LocalFree(security);
    return text;
}

bool same_sid(PSID a, PSID b) {
    return a && b && EqualSid(a, b);
}

// Runs `attempt`, which returns a Windows error code, with the privilege that
// lets an administrator give a file any owner enabled, when the process holds
// it; returns the code, or `error` when the privilege is not held.
DWORD with_restore_privilege(const std::function<DWORD()>& attempt, DWORD error) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return error;
    TOKEN_PRIVILEGES enable{};
    enable.PrivilegeCount = 1;
    enable.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    TOKEN_PRIVILEGES previous{};
    DWORD previous_size = 0;
    if (LookupPrivilegeValueW(nullptr, L"SeRestorePrivilege", &enable.Privileges[0].Luid) &&
        AdjustTokenPrivileges(token, FALSE, &enable, sizeof previous, &previous, &previous_size) &&
        GetLastError() == ERROR_SUCCESS) {
        error = attempt();
        AdjustTokenPrivileges(token, FALSE, &previous, 0, nullptr, nullptr);
    }
    CloseHandle(token);
    return error;
}

// Opens the new file `temp` to change its security: with the right to change
// its owner where the folder's permissions give it, else with the right to
// change its permissions that its owner has.
HANDLE open_security(const std::wstring& temp) {
    for (const DWORD access : {READ_CONTROL | WRITE_DAC | WRITE_OWNER, READ_CONTROL | WRITE_DAC}) {
        const HANDLE handle =
            CreateFileW(temp.c_str(), access, SHARE_ALL, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return handle;
    }
    return INVALID_HANDLE_VALUE;
}

// Gives the new file `secured`, open by open_security, the owner and group of
// the old one, whose security descriptor `old` holds. Returns what the result
// should say, naming the file as `path`, when it could not.
std::string keep_owner(HANDLE secured, PSECURITY_DESCRIPTOR old, const std::string& path) {
    PSID old_owner = nullptr;
    PSID old_group = nullptr;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorOwner(old, &old_owner, &defaulted);
    GetSecurityDescriptorGroup(old, &old_group, &defaulted);
    PSID owner = nullptr;
    PSID group = nullptr;
    PSECURITY_DESCRIPTOR made = nullptr;
    const bool kept = GetSecurityInfo(secured, SE_FILE_OBJECT, OWNER_GROUP, &owner, &group, nullptr,
                                      nullptr, &made) == ERROR_SUCCESS &&
                      same_sid(owner, old_owner) && same_sid(group, old_group);
    if (made) LocalFree(made);
    if (kept) return "";
    auto set_both = [&] {
        return SetSecurityInfo(secured, SE_FILE_OBJECT, OWNER_GROUP, old_owner, old_group, nullptr,
                               nullptr);
    };
    DWORD error = set_both();
    if (error != ERROR_SUCCESS) error = with_restore_privilege(set_both, error);
    if (error == ERROR_SUCCESS) return "";
    // The group alone may be given where the owner may not.
    SetSecurityInfo(secured, SE_FILE_OBJECT, GROUP_SECURITY_INFORMATION, nullptr, old_group,
                    nullptr, nullptr);
    // Whether the handle lacks the right or the process the privilege, the
    // owner may not be given to another.
    if (error == ERROR_ACCESS_DENIED) error = ERROR_PRIVILEGE_NOT_HELD;
    return "The new " + path + " belongs to " + owner_text_of(secured) + ", not to " +
           owner_text(old_owner, old_group) + " as the previous one did: " + error_text(error) +
           ".";
}

// True when the lists `a` and `b` hold the same entries in the same order;
// a null list is one that lets everyone in.
bool same_acl(PACL a, PACL b) {
    if (!a || !b) return a == b;
    ACL_SIZE_INFORMATION size_a{};
    ACL_SIZE_INFORMATION size_b{};
    return GetAclInformation(a, &size_a, sizeof size_a, AclSizeInformation) &&
           GetAclInformation(b, &size_b, sizeof size_b, AclSizeInformation) &&
           size_a.AclBytesInUse == size_b.AclBytesInUse &&
           std::memcmp(a, b, size_a.AclBytesInUse) == 0;
}

// Gives the new file `secured`, open by open_security, the permissions (the
// DACL) of the old one, whose security descriptor `old` holds. Returns a
// Windows error code.
DWORD keep_permissions(HANDLE secured, PSECURITY_DESCRIPTOR old) {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL old_dacl = nullptr;
    GetSecurityDescriptorDacl(old, &present, &old_dacl, &defaulted);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR made = nullptr;
    if (GetSecurityInfo(secured, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                        nullptr, &made) == ERROR_SUCCESS) {
        // Both files are in the same folder, which gives them the same
        // inherited entries: most often there is nothing to change.
        const bool same = same_acl(dacl, old_dacl);
        LocalFree(made);
        if (same) return ERROR_SUCCESS;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(old, &control, &revision);
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION : 0);
    return SetSecurityInfo(secured, SE_FILE_OBJECT, what, nullptr, nullptr, old_dacl, nullptr);
}

// Gives the new file `file`, at `temp`, the attributes (hidden, system), the
// owner, group and permissions of the old one at `old`, whose attributes are
// `attributes`, where the system allows it. Returns what the result should say,
// naming the file as `path`, when the owner, group or permissions could not be kept.
std::string keep_attributes(HANDLE file, const std::wstring& temp, const std::wstring& old,
                            DWORD attributes, const std::string& path) {
    FILE_BASIC_INFO basic{};  // times of zero stay as they are
    basic.FileAttributes = (attributes & KEPT_ATTRIBUTES) | FILE_ATTRIBUTE_ARCHIVE;
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);

    PSECURITY_DESCRIPTOR security = nullptr;
    DWORD error = GetNamedSecurityInfoW(
        old.c_str(), SE_FILE_OBJECT,
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
        nullptr, nullptr, nullptr, nullptr, &security);
    const HANDLE secured = error == ERROR_SUCCESS ? open_security(temp) : INVALID_HANDLE_VALUE;
    if (error == ERROR_SUCCESS && secured == INVALID_HANDLE_VALUE) error = GetLastError();
    std::string note;
    if (secured != INVALID_HANDLE_VALUE) {
        note = keep_owner(secured, security, path);
        error = keep_permissions(secured, security);
        CloseHandle(secured);
    }
    if (security) LocalFree(security);
    if (error != ERROR_SUCCESS) {
        if (!note.empty()) note += " ";
        note += "The new " + path +
                " could not get the permissions of the previous one: " + error_text(error) + ".";
    }
    return note;
}

}  // namespace

unsigned long retry_sharing_violations(const std::function<unsigned long()>& attempt,
                                       const std::function<void()>& pause, int tries) {
    unsigned long error = attempt();
    for (int done = 1; done < tries && is_sharing_violation(error); ++done) {
        pause();
        error = attempt();
    }
    return error;
}

bool OutputFile::check_folder(const std::string& path, std::string* err) {
    const std::wstring folder = folder_of(full_path(wide_from_utf8(path)));
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    const DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
    if (path.find_first_of("\\/") == std::string::npos) {
        *err = "Cannot create " + path + ": the current folder " + utf8_from_wide(folder) +
               " has been removed.";
    } else {
        *err = "Cannot create a temporary file in " + utf8_from_wide(folder) + " for " + path +
               ": " + error_text(error);
    }
    return false;
}

// The cleanup on termination, from the control handler's thread while the
// file may still be open: the file is shared for deletion, so it goes at once
// or, at the latest, when the process ends.
void OutputFile::remove_on_termination(void* self) {
    DeleteFileW(static_cast<const OutputFile*>(self)->temp_path_.c_str());
}

bool OutputFile::create(const std::string& path, uint64_t expected_size, std::string* err) {
    remove_temporary();
    release_lock();
    notes_.clear();
    path_ = path;
    // What can be known before generating is checked now, not after 131 MB.
    const std::wstring wide_path = wide_from_utf8(path);
    std::wstring final_path;
    std::string reason;
    if (!follow_links(wide_path, &final_path, &reason)) {
        *err = describe("Cannot create", path, reason);
        return false;
    }
    folder_ = folder_of(final_path);
    name_ = std::filesystem::path(final_path).filename();
    absolute_path_ = utf8_from_wide(final_path);
    const DWORD attributes = GetFileAttributesW(final_path.c_str());
    const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
    if (replacing && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *err = describe("Cannot create", path, IS_A_DIRECTORY);
        return false;
    }
    // The lock: a file beside the output that no one else may open, deleted
    // when its handle closes, which the system does however the process ends.
    const std::wstring lock_path = final_path + LOCK_SUFFIX;
    const HANDLE lock =
        CreateFileW(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Held, or being deleted by a run that has just ended.
        if (is_sharing_violation(error) ||
            (error == ERROR_ACCESS_DENIED &&
             GetFileAttributesW(lock_path.c_str()) != INVALID_FILE_ATTRIBUTES)) {
            *err = "Cannot create " + path + ": another run is writing it.";
            return false;
        }
        // A folder that cannot take the lock file cannot take the new file
        // either: the creation of the temporary file says why.
    } else {
        lock_ = reinterpret_cast<intptr_t>(lock);
        remove_leftovers();
    }
    const DWORD error = replacing ? replace_error(final_path, attributes) : ERROR_SUCCESS;
    if (error != ERROR_SUCCESS) {
        *err = is_sharing_violation(error) ? describe("Cannot replace", path, OPEN_ELSEWHERE)
                                           : describe("Cannot create", path, error_text(error));
        release_lock();
        return false;
    }
    if (!open_temporary(err)) {
        release_lock();
        return false;
    }
    if (replacing) {
        const std::string note =
            keep_attributes(handle_of(file_), temp_path_.native(), final_path, attributes, path_);
        if (!note.empty()) notes_.push_back(note);
    }
    if (!check_room(expected_size, replacing, err)) {
        release_lock();
        return false;
    }
    return true;
}

void OutputFile::remove_leftovers() {
    const std::wstring pattern = (folder_ / name_).native() + L".*.tmp";
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    int count = 0;
    uint64_t bytes = 0;
    // Under the lock no live run writes here: every temporary file of this
    // name is one that a run ended by force (taskkill /F) left.
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!is_temporary_name(utf8_from_wide(found.cFileName), utf8(name_))) continue;
        if (DeleteFileW((folder_ / found.cFileName).c_str())) {
            ++count;
            bytes += (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    note_removed(count, bytes);
}

bool OutputFile::open_temporary(std::string* err) {
    std::random_device seed;
    std::mt19937 random(seed());
    const std::wstring wide_path = (folder_ / name_).native();
    // CREATE_NEW: a fresh name that no existing file or link can redirect. It
    // is registered for removal before it exists, so that no control event can
    // leave it; it is shared for deletion only, so that the removal works while
    // the file is open.
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[16];
        std::swprintf(suffix, 16, L".%08x.tmp", static_cast<unsigned>(random()));
        temp_path_ = wide_path + suffix;
        temp_name_ = temp_path_.filename();
        cleanup_ = termination_.add(remove_on_termination, this);
        const HANDLE file = CreateFileW(temp_path_.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            file_ = reinterpret_cast<intptr_t>(file);
            used_ = 0;
            write_error_.clear();
            return true;
        }
        const DWORD error = GetLastError();
        cleanup_.clear();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            temp_path_.clear();
            *err = "Cannot create a temporary file in " + utf8(folder_) + " for " + path_ + ": " +
                   error_text(error);
            return false;
        }
    }
    temp_path_.clear();
    *err = describe("Cannot create", path_, error_text(ERROR_FILE_EXISTS));
    return false;
}

bool OutputFile::check_room(uint64_t expected_size, bool replacing, std::string* err) {
    const std::wstring folder = folder_of(full_path(temp_path_.native()));
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr))
        return true;  // nothing to go by: the writes will tell
    if (available.QuadPart >= expected_size) return true;
    return refuse_for_room(expected_size, available.QuadPart, replacing, err);
}

bool OutputFile::flush_buffer(std::string* err) {
    size_t done = 0;
    while (done < used_) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(used_ - done, DWORD{1} << 30));
        DWORD written = 0;
        if (!WriteFile(handle_of(file_), buffer_.get() + done, chunk, &written, nullptr) ||
            written == 0) {
            const DWORD error =
                written == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
            write_error_ = describe("Cannot write", path_, error_text(error));
            *err = write_error_;
            return false;
        }
        done += written;
    }
    used_ = 0;
    return true;
}

bool OutputFile::commit(std::string* err) {
    if (!write_out(err)) return false;
    if (!FlushFileBuffers(handle_of(file_))) {
        *err = describe("Cannot write", path_, error_text(GetLastError()));
        remove_temporary();
        return false;
    }
    CloseHandle(handle_of(file_));
    file_ = -1;
    // The final path is the end of any link, so a link stays and the file it
    // points to is replaced. WRITE_THROUGH returns once the new name is on the
    // disk. A virus scanner or an indexer that opens either file for a moment
    // is waited for.
    const std::wstring final_path = (folder_ / name_).native();
    const DWORD error = retry_sharing_violations(
        [&] {
            return MoveFileExW(temp_path_.c_str(), final_path.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                       ? DWORD{ERROR_SUCCESS}
                       : GetLastError();
        },
        [] { Sleep(SHARING_RETRY_PAUSE_MS); }, SHARING_RETRIES);
    if (error != ERROR_SUCCESS) {
        *err = describe("Cannot replace", path_,
                        is_sharing_violation(error) ? OPEN_ELSEWHERE : error_text(error));
        const std::string kept = utf8(temp_path_);
        if (!remove_temporary()) {
            *err += "; the new file could not be removed either and stays as " + kept;
            cleanup_.clear();
            temp_path_.clear();
            temp_name_.clear();
        }
        release_lock();
        return false;
    }
    cleanup_.clear();
    temp_path_.clear();
    temp_name_.clear();
    // Where the file is now, as the system names it, for the result.
    const std::wstring where = located(final_path);
    if (!where.empty()) absolute_path_ = utf8_from_wide(where);
    release_lock();
    return true;
}

bool OutputFile::remove_temporary() {
    if (file_ != -1) CloseHandle(handle_of(file_));
    file_ = -1;
    if (temp_path_.empty()) return true;
    if (!DeleteFileW(temp_path_.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    cleanup_.clear();
    temp_path_.clear();
    temp_name_.clear();
    return true;
}

void OutputFile::release_lock() {
    if (lock_ != -1) CloseHandle(handle_of(lock_));  // which deletes the lock file
    lock_ = -1;
}
