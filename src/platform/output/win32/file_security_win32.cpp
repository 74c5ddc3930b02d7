// What a new file keeps of the one it replaces: its attributes, its owner and
// group, its permissions.
#include "platform/output/win32/file_security_win32.h"

#include <aclapi.h>
#include <sddl.h>

#include <cstring>
#include <functional>

#include "platform/output/output_messages.h"
#include "platform/output/win32/sharing_retry.h"
#include "platform/text/error_text.h"
#include "platform/text/messages.h"
#include "platform/text/win32/wide_text.h"

namespace {

// What a new file takes of the old one's attributes. It is marked for the
// next backup (archive), as every changed file is.
constexpr DWORD KEPT_ATTRIBUTES =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr SECURITY_INFORMATION OWNER_GROUP =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;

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
    return owner_not_kept(path, owner_text_of(secured), owner_text(old_owner, old_group),
                          error_text(error));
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

}  // namespace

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
        note +=
            message_text(tr("The new {1} could not get the permissions of the previous one: {2}."),
                         {path, error_text(error)});
    }
    return note;
}
