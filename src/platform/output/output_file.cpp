// The output file's flow, the same on every system: the order of the checks
// and refusals, the lock, the temporary file and its removal on failure, the
// buffered writes and the commit. What touches the file system is each
// system's, through the operations of output_system.h.
#include "platform/output/output_file.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "platform/output/output_messages.h"
#include "platform/text/messages.h"

namespace {

// How `target` is written: as its kind says, and whatever one of the process's
// own descriptors has open (a shell's "> out.txt") straight into, as standard
// output is, not replaced behind its back.
TargetWriting writing_of(TargetKind kind, bool own_descriptor) {
    if (own_descriptor && (kind == TargetKind::REGULAR || kind == TargetKind::SOCKET))
        return TargetWriting::DIRECT;
    return target_writing(kind);
}

// Names tried for the temporary file before the run gives up.
constexpr int MAX_TEMPORARY_NAMES = 100;

}  // namespace

OutputFile::OutputFile(Termination& termination, const OutputOwner& owner)
    : termination_(termination), owner_(owner) {}

OutputFile::~OutputFile() {
    remove_temporary();
    release_lock();
}

std::string OutputFile::shown() const {
    return escape_controls(path_);
}

bool OutputFile::look_at_target(SystemFile& system, const std::string& path,
                                const OutputOwner& owner, FoundTarget* target, std::string* err) {
    const std::string shown = escape_controls(path);
    // A path that names no file is refused before anything is touched.
    if (!names_a_file(path, path_separators())) {
        *err = cannot_create(shown, not_a_file_name());
        return false;
    }
    if (!find_target(system, path, shown, target, err)) return false;
    if (writing_of(target->kind, target->own_descriptor) == TargetWriting::REFUSE) {
        *err = cannot_create(shown, refused_reason(target->kind, owner));
        return false;
    }
    return true;
}

bool OutputFile::check_folder(const std::string& path, const OutputOwner& owner, std::string* err) {
    SystemFilePointer system = make_system_file();
    FoundTarget target;
    // A target that no run could write is said before anything is asked.
    return look_at_target(*system, path, owner, &target, err) &&
           check_target_folder(*system, path, escape_controls(path), err);
}

bool OutputFile::create(const std::string& path, uint64_t expected_size, std::string* err) {
    remove_temporary();
    release_lock();
    notes_.clear();
    direct_ = TargetKind::MISSING;
    standard_output_ = false;
    path_ = path;
    // What can be known before generating is checked now, not after 131 MB.
    FoundTarget target;
    if (!look_at_target(*system_, path, owner_, &target, err)) return false;
    folder_ = target.folder;
    name_ = target.name;
    absolute_path_ = target.absolute_path;
    if (writing_of(target.kind, target.own_descriptor) == TargetWriting::DIRECT)
        return open_direct(target, err);
    bool replacing = false;
    if (!open_folder(*system_, shown(), err) || !take_lock(err) ||
        !inspect_target(&replacing, err) || !open_temporary(err) ||
        !prepare_temporary(expected_size, replacing, err)) {
        release_lock();
        return false;
    }
    return true;
}

bool OutputFile::open_direct(const FoundTarget& target, std::string* err) {
    TargetKind kind = TargetKind::OTHER;
    std::string reason;
    const auto wait = [this] {
        if (reader_wait_) reader_wait_(shown());
    };
    // What is opened is what was looked at, or nothing.
    if (!::open_direct(*system_, wait, &kind, &standard_output_, &reason)) {
        *err = cannot_create(shown(), reason);
        return false;
    }
    if (writing_of(kind, target.own_descriptor) != TargetWriting::DIRECT) {
        close_file(*system_, nullptr);
        standard_output_ = false;
        *err = cannot_create(shown(), changed_while_starting());
        return false;
    }
    direct_ = kind;
    open_ = true;
    used_ = 0;
    write_error_.clear();
    return true;
}

bool OutputFile::take_lock(std::string* err) {
    std::string lock_shown;
    std::string why;
    switch (::take_lock(*system_, lock_name(name_, owner_.tool), &lock_shown, &why)) {
        case LockResult::HELD: remove_leftovers(); return true;
        case LockResult::BUSY: *err = another_run_writes(shown(), lock_shown); return false;
        case LockResult::NONE: break;
    }
    notes_.push_back(not_locked_note(shown(), why));
    return true;
}

void OutputFile::remove_leftovers() {
    int count = 0;
    uint64_t bytes = 0;
    ::remove_leftovers(*system_, owner_.tool, &count, &bytes);
    if (count > 0) notes_.push_back(removed_note(count, bytes, folder_));
}

bool OutputFile::inspect_target(bool* replacing, std::string* err) {
    // Under the lock, what is there now: it may have changed since the look above.
    TargetKind now = TargetKind::MISSING;
    if (!::inspect_target(*system_, shown(), &now, err)) return false;
    *replacing = now != TargetKind::MISSING;
    const TargetWriting writing = target_writing(now);
    if (writing == TargetWriting::REPLACE) return true;
    *err = cannot_create(shown(), writing == TargetWriting::REFUSE ? refused_reason(now, owner_)
                                                                   : changed_while_starting());
    return false;
}

bool OutputFile::open_temporary(std::string* err) {
    std::random_device seed;
    std::mt19937 random(seed());
    std::string reason;
    // A fresh name that no existing file or link can redirect. It is
    // registered for removal before it exists, so that no signal or control
    // event can leave it.
    for (int attempt = 0; attempt < MAX_TEMPORARY_NAMES; ++attempt) {
        name_temporary(*system_,
                       temporary_name(name_, owner_.tool, static_cast<uint32_t>(random())));
        cleanup_ = termination_.add(remove_on_termination, system_.get());
        const Created created = create_temporary(*system_, &reason);
        if (created == Created::CREATED) {
            open_ = true;
            used_ = 0;
            write_error_.clear();
            return true;
        }
        cleanup_.clear();
        name_temporary(*system_, "");
        if (created == Created::FAILED) {
            *err = cannot_create_temporary(folder_, shown(), reason);
            return false;
        }
    }
    *err = cannot_create(shown(), reason);
    return false;
}

bool OutputFile::prepare_temporary(uint64_t expected_size, bool replacing, std::string* err) {
    if (replacing) {
        std::string note;
        if (!take_over(*system_, shown(), &note, err)) {
            remove_temporary();
            return false;
        }
        if (!note.empty()) notes_.push_back(note);
    }
    return check_room(expected_size, replacing, err);
}

bool OutputFile::check_room(uint64_t expected_size, bool replacing, std::string* err) {
    uint64_t available = 0;
    if (!free_space(*system_, &available)) return true;  // nothing to go by: the writes will tell
    if (available >= expected_size) return true;
    *err = no_room(shown(), expected_size, available, replacing);
    remove_temporary();
    return false;
}

bool OutputFile::write(const char* data, size_t length, std::string* err) {
    if (!open_ || !write_error_.empty()) {
        *err = !open_ ? message_text(tr("No file to write: {1}"), {shown()}) : write_error_;
        return false;
    }
    while (length > 0) {
        if (used_ == BUFFER_SIZE && !flush_buffer(err)) return false;
        size_t n = std::min(length, BUFFER_SIZE - used_);
        std::memcpy(buffer_.get() + used_, data, n);
        used_ += n;
        data += n;
        length -= n;
    }
    return true;
}

bool OutputFile::flush_buffer(std::string* err) {
    std::string reason;
    if (!write_all(*system_, buffer_.get(), used_, &reason)) {
        write_error_ = cannot_write(shown(), reason);
        *err = write_error_;
        return false;
    }
    used_ = 0;
    return true;
}

bool OutputFile::write_out(std::string* err) {
    if (!open_) {
        *err = message_text(tr("No file to complete: {1}"), {shown()});
        return false;
    }
    if (!write_error_.empty()) {
        *err = write_error_;
        remove_temporary();
        return false;
    }
    if (!flush_buffer(err)) {
        remove_temporary();
        return false;
    }
    return true;
}

bool OutputFile::commit(std::string* err) {
    if (!write_out(err)) return false;
    if (direct_ != TargetKind::MISSING) return finish_direct(err);
    std::string reason;
    open_ = false;
    if (!sync_and_close(*system_, &reason)) {
        *err = cannot_write(shown(), reason);
        remove_temporary();
        release_lock();
        return false;
    }
    const bool placed = place(err);
    release_lock();
    return placed;
}

bool OutputFile::place(std::string* err) {
    Placed placed;
    switch (put_in_place(*system_, shown(), &placed, err)) {
        case Placing::PLACED: break;
        case Placing::LEFT: forget_temporary(); return false;
        case Placing::REFUSED: {
            const std::string left = temporary_path(*system_);
            if (!remove_temporary()) {
                *err += left_behind(left);
                forget_temporary();
            }
            return false;
        }
    }
    forget_temporary();
    if (!placed.where.empty()) absolute_path_ = placed.where;
    if (placed.other_names > 0)
        notes_.push_back(other_names_note(absolute_path_, placed.other_names));
    // The file is in place; only its survival through a power cut is in doubt.
    std::string reason;
    if (!flush_folder(*system_, &reason))
        notes_.push_back(folder_not_on_disk(absolute_path_, reason));
    return true;
}

bool OutputFile::finish_direct(std::string* err) {
    std::string reason;
    const bool closed = close_file(*system_, &reason);
    open_ = false;
    if (!closed) {
        *err = cannot_write(shown(), reason);
        return false;
    }
    notes_.push_back(direct_write_note(absolute_path_, direct_, owner_));
    return true;
}

bool OutputFile::remove_temporary() {
    close_file(*system_, nullptr);
    open_ = false;
    if (!::remove_temporary(*system_)) return false;
    forget_temporary();
    return true;
}

void OutputFile::forget_temporary() {
    cleanup_.clear();
    name_temporary(*system_, "");
}

void OutputFile::release_lock() {
    cleanup_.clear();  // it needs the folder and the lock file
    release(*system_);
}
