// The output file on Windows: where a path leads and how it is written, the
// checks before generating, the writes and the commit. The links, what the new
// file keeps, the lock and the names have files of their own.
#include <windows.h>

#include <algorithm>

#include "platform/output/output_file.h"
#include "platform/output/win32/file_security_win32.h"
#include "platform/output/win32/links_win32.h"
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

// Why the file named `path` as given cannot be replaced now, in the tool's words.
std::string open_elsewhere(const std::string& path) {
    return message_text(tr("{1} is open in another program: close it and run again."), {path});
}

// The failure to write `shown` for the Windows error `error`.
std::string cannot_write(const std::string& shown, DWORD error) {
    return message_text(tr("Cannot write {1}: {2}"), {shown, error_text(error)});
}

// Paths in messages: as the system names them, control characters escaped.
std::string shown_path(const std::wstring& path) {
    return escape_controls(utf8_from_wide(path));
}

// Where an output path leads, and what is there.
struct Target {
    std::wstring full;   // the path given, absolute
    std::wstring final;  // absolute, the end of any link
    TargetKind kind = TargetKind::MISSING;
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
};

// Finds where `path` (shown as `shown`) leads and what is there. Refuses,
// with `err` filled, a path that names no file, a drive that does not exist,
// a device that cannot be opened, and a link that cannot be followed.
bool find_target(const std::string& path, const std::string& shown, Target* target,
                 std::string* err) {
    if (!names_a_file(path, SEPARATORS)) {
        *err = cannot_create(shown, not_a_file_name());
        return false;
    }
    std::wstring wide_path = wide_from_utf8(path);
    std::wstring full = full_path(wide_path);
    // A file named through the device namespace is the file, reached as any other.
    const std::wstring file = file_path_of_device_path(full);
    if (!file.empty()) wide_path = full = file;
    target->full = full;
    if (is_device_path(full)) {
        target->final = full;
        DWORD error = ERROR_SUCCESS;
        target->kind = device_kind(full, &error);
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
    if (!follow_links(wide_path, &target->final, &reason)) {
        *err = cannot_create(shown, escape_controls(reason));
        return false;
    }
    target->attributes = GetFileAttributesW(target->final.c_str());
    target->kind = kind_at(target->final, target->attributes);
    return true;
}

}  // namespace

bool OutputFile::check_folder(const std::string& path, std::string* err) {
    const std::string shown = escape_controls(path);
    Target target;
    if (!find_target(path, shown, &target, err)) return false;
    std::string reason;
    if (target_writing(target.kind, &reason) == TargetWriting::REFUSE) {
        *err = cannot_create(shown, reason);
        return false;
    }
    if (is_device_path(target.final)) return true;
    const std::wstring folder = folder_of(target.full);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    const DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
    if (path.find_first_of(SEPARATORS) == std::string::npos) {
        *err = message_text(tr("Cannot create {1}: the current folder {2} has been removed."),
                            {shown, shown_path(folder)});
    } else {
        *err = message_text(tr("Cannot create a temporary file in {1} for {2}: {3}"),
                            {shown_path(folder), shown, error_text(error)});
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
    direct_ = TargetKind::MISSING;
    path_ = path;
    // What can be known before generating is checked now, not after 131 MB,
    // and a path that names no file is refused before anything is touched.
    Target target;
    if (!find_target(path, shown(), &target, err)) return false;
    const std::wstring& final_path = target.final;
    folder_ = folder_of(final_path);
    name_ = std::filesystem::path(final_path).filename();
    absolute_path_ = utf8_from_wide(final_path);
    std::string reason;
    const TargetWriting writing = target_writing(target.kind, &reason);
    if (writing == TargetWriting::REFUSE) {
        *err = cannot_create(shown(), reason);
        return false;
    }
    if (writing == TargetWriting::DIRECT) return open_direct(absolute_path_, err);
    if (!take_lock(err)) return false;
    const bool replacing = target.kind == TargetKind::REGULAR;
    const DWORD error = replacing ? replace_error(final_path, target.attributes) : ERROR_SUCCESS;
    if (error != ERROR_SUCCESS) {
        *err = is_sharing_violation(error) ? open_elsewhere(shown())
                                           : cannot_create(shown(), error_text(error));
        release_lock();
        return false;
    }
    if (!open_temporary(err)) {
        release_lock();
        return false;
    }
    if (replacing) {
        const std::string note = keep_attributes(handle_of(file_), temp_path_.native(), final_path,
                                                 target.attributes, shown());
        if (!note.empty()) notes_.push_back(note);
    }
    if (!check_room(expected_size, replacing, err)) {
        release_lock();
        return false;
    }
    return true;
}

bool OutputFile::open_direct(const std::string& final_path, std::string* err) {
    const HANDLE file = CreateFileW(wide_from_utf8(final_path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *err = cannot_create(shown(), error_text(GetLastError()));
        return false;
    }
    const TargetKind kind = kind_of_type(GetFileType(file));
    std::string reason;
    if (target_writing(kind, &reason) != TargetWriting::DIRECT) {
        CloseHandle(file);
        *err = cannot_create(shown(), message_text(tr("it changed while the run started.")));
        return false;
    }
    direct_ = kind;
    file_ = reinterpret_cast<intptr_t>(file);
    used_ = 0;
    write_error_.clear();
    return true;
}

bool OutputFile::finish_direct(std::string* err) {
    const bool closed = CloseHandle(handle_of(file_));
    file_ = -1;
    if (!closed) {
        *err = cannot_write(shown(), GetLastError());
        return false;
    }
    notes_.push_back(direct_write_note(escape_controls(absolute_path_), direct_));
    return true;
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
            write_error_ = cannot_write(shown(), error);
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
    if (direct_ != TargetKind::MISSING) return finish_direct(err);
    if (!FlushFileBuffers(handle_of(file_))) {
        *err = cannot_write(shown(), GetLastError());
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
    const DWORD error = replace_file(temp_path_.native(), final_path, pause_for_sharing);
    if (error != ERROR_SUCCESS) {
        *err = is_sharing_violation(error)
                   ? open_elsewhere(shown())
                   : message_text(tr("Cannot replace {1}: {2}"), {shown(), error_text(error)});
        const std::string kept = shown_path(temp_path_.native());
        if (!remove_temporary()) {
            *err += message_text(tr("; the new file could not be removed either and stays as {1}"),
                                 {kept});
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
