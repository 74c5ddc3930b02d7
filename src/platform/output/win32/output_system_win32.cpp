// The operations of the output file on Windows (output_system.h): where a
// path leads, the direct write into a device, what is to be replaced, the
// writes and the commit. The links, what the new file keeps, the lock and the
// names have files of their own.
#include <windows.h>

#include <algorithm>

#include "platform/output/output_messages.h"
#include "platform/output/win32/file_security_win32.h"
#include "platform/output/win32/links_win32.h"
#include "platform/output/win32/output_win32.h"
#include "platform/output/win32/sharing_retry.h"
#include "platform/output/win32/target_kind_win32.h"
#include "platform/text/error_text.h"
#include "platform/text/messages.h"
#include "platform/text/win32/wide_text.h"

namespace {

constexpr char SEPARATORS[] = "/\\";

// Why the existing file `path`, whose attributes are `attributes`, cannot be
// replaced; ERROR_SUCCESS when it can.
DWORD replace_error(const std::wstring& path, DWORD attributes) {
    // A read-only file is refused as creating a file over it would be.
    if (attributes & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
    // Replacing needs the right to write and delete the old file, and no
    // other program holding it open, even one that shares everything: the
    // rename over it would fail. A program that opens it for a moment (a
    // virus scanner, an indexer) is waited for.
    return retry_sharing_violations(
        [&] {
            const HANDLE old = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, SHARE_ALL, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            if (old == INVALID_HANDLE_VALUE) return GetLastError();
            CloseHandle(old);
            return held_open(path) ? DWORD{ERROR_SHARING_VIOLATION} : DWORD{ERROR_SUCCESS};
        },
        pause_for_sharing, SHARING_RETRIES);
}

// Why the file named `shown` cannot be replaced now, in the output file's words.
std::string open_elsewhere(const std::string& shown) {
    return message_text(tr("{1} is open in another program: close it and run again."), {shown});
}

// Paths in messages: as the system names them, control characters escaped.
std::string shown_path(const std::wstring& path) {
    return escape_controls(utf8_from_wide(path));
}

// Finds where `path` (shown as `shown`) leads and what is there, into `file`.
// Refuses, with `err` filled, a drive that does not exist, a device that
// cannot be opened, and a link that cannot be followed.
bool find(SystemFile& file, const std::string& path, const std::string& shown, std::string* err) {
    std::wstring wide_path = wide_from_utf8(path);
    std::wstring full = full_path(wide_path);
    // A file named through the device namespace is the file, reached as any other.
    const std::wstring named = file_path_of_device_path(full);
    if (!named.empty()) wide_path = full = named;
    file.full = full;
    if (is_device_path(full)) {
        file.final = full;
        DWORD error = ERROR_SUCCESS;
        file.kind = device_kind(full, &error);
        if (error == ERROR_SUCCESS) return true;
        *err = cannot_create(shown,
                             message_text(tr("it is the device {1}, which cannot be opened: {2}"),
                                          {shown_path(full), error_text(error)}));
        return false;
    }
    const std::wstring drive = missing_drive(full);
    if (!drive.empty()) {
        *err = cannot_create(shown,
                             message_text(tr("drive {1} does not exist."), {shown_path(drive)}));
        return false;
    }
    std::string reason;
    if (!follow_links(wide_path, &file.final, &reason)) {
        *err = cannot_create(shown, escape_controls(reason));
        return false;
    }
    file.attributes = GetFileAttributesW(file.final.c_str());
    file.kind = kind_at(file.final, file.attributes);
    return true;
}

}  // namespace

void SystemFileDeleter::operator()(SystemFile* file) const {
    if (file->file != INVALID_HANDLE_VALUE) CloseHandle(file->file);
    if (file->lock != INVALID_HANDLE_VALUE) CloseHandle(file->lock);
    delete file;
}

SystemFilePointer make_system_file() {
    return SystemFilePointer(new SystemFile);
}

std::string_view path_separators() {
    return SEPARATORS;
}

bool find_target(SystemFile& file, const std::string& path, const std::string& shown,
                 FoundTarget* target, std::string* err) {
    if (!find(file, path, shown, err)) return false;
    file.folder = folder_of(file.final);
    file.name = std::filesystem::path(file.final).filename();
    target->kind = file.kind;
    target->folder = utf8_from_wide(file.folder.native());
    target->name = utf8_from_wide(file.name.native());
    target->absolute_path = utf8_from_wide(file.final);
    return true;
}

bool check_target_folder(SystemFile& file, const std::string& path, const std::string& shown,
                         std::string* err) {
    if (is_device_path(file.final)) return true;
    const std::wstring folder = folder_of(file.full);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    const DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
    *err = path.find_first_of(SEPARATORS) == std::string::npos
               ? removed_folder(shown, utf8_from_wide(folder), true)
               : cannot_create_temporary(utf8_from_wide(folder), shown, error_text(error));
    return false;
}

bool open_direct(SystemFile& file, const std::function<void()>&, TargetKind* kind,
                 bool* standard_output, std::string* reason) {
    file.file = CreateFileW(file.final.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.file == INVALID_HANDLE_VALUE) {
        *reason = error_text(GetLastError());
        return false;
    }
    *kind = kind_of_type(GetFileType(file.file));
    *standard_output = false;
    return true;
}

bool open_folder(SystemFile&, const std::string&, std::string*) {
    return true;  // every name is reached by its path
}

bool inspect_target(SystemFile& file, const std::string& shown, TargetKind* now, std::string* err) {
    *now = file.kind;
    if (file.kind != TargetKind::REGULAR) return true;
    const DWORD error = replace_error(file.final, file.attributes);
    if (error == ERROR_SUCCESS) return true;
    *err = is_sharing_violation(error) ? open_elsewhere(shown)
                                       : cannot_create(shown, error_text(error));
    return false;
}

bool take_over(SystemFile& file, const std::string& shown, std::string* note, std::string*) {
    *note = keep_attributes(file.file, file.temp_path.native(), file.final, file.attributes, shown);
    return true;
}

bool free_space(SystemFile& file, uint64_t* available) {
    const std::wstring folder = folder_of(full_path(file.temp_path.native()));
    ULARGE_INTEGER free_bytes{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &free_bytes, nullptr, nullptr)) return false;
    *available = free_bytes.QuadPart;
    return true;
}

bool write_all(SystemFile& file, const char* data, size_t length, std::string* reason) {
    size_t done = 0;
    while (done < length) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(length - done, DWORD{1} << 30));
        DWORD written = 0;
        if (!WriteFile(file.file, data + done, chunk, &written, nullptr) || written == 0) {
            const DWORD error =
                written == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
            *reason = error_text(error);
            return false;
        }
        done += written;
    }
    return true;
}

bool sync_and_close(SystemFile& file, std::string* reason) {
    if (!FlushFileBuffers(file.file)) {
        *reason = error_text(GetLastError());
        return false;
    }
    CloseHandle(file.file);
    file.file = INVALID_HANDLE_VALUE;
    return true;
}

bool close_file(SystemFile& file, std::string* reason) {
    if (file.file == INVALID_HANDLE_VALUE) return true;
    const bool closed = CloseHandle(file.file);
    file.file = INVALID_HANDLE_VALUE;
    if (!closed && reason) *reason = error_text(GetLastError());
    return closed;
}

Placing put_in_place(SystemFile& file, const std::string& shown, Placed* placed, std::string* err) {
    // The final path is the end of any link, so a link stays and the file it
    // points to is replaced. WRITE_THROUGH returns once the new name is on the
    // disk. A virus scanner or an indexer that opens either file for a moment
    // is waited for.
    const std::wstring final_path = (file.folder / file.name).native();
    const DWORD error = replace_file(file.temp_path.native(), final_path, pause_for_sharing);
    if (error != ERROR_SUCCESS) {
        *err = is_sharing_violation(error) ? open_elsewhere(shown)
                                           : cannot_replace(shown, error_text(error));
        return Placing::REFUSED;
    }
    // Where the file is now, as the system names it, for the result.
    const std::wstring where = located(final_path);
    if (!where.empty()) placed->where = utf8_from_wide(where);
    return Placing::PLACED;
}

bool flush_folder(SystemFile&, std::string*) {
    return true;  // the replace wrote the new name through to the disk
}
