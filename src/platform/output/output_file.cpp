// The parts of the output file that every system shares: the buffering of
// writes, the start of a commit and the wording of a refusal for want of room.
#include "platform/output/output_file.h"

#include <algorithm>
#include <cstring>

#include "platform/output/output_target.h"
#include "platform/text/messages.h"

namespace {

// Rounds up to whole decimal megabytes, so a need is never understated: 1 byte gives 1, 1,000,000
// gives 1 and 1,000,001 gives 2.
uint64_t megabytes_up(uint64_t bytes) {
    return (bytes + 999999) / 1000000;
}

// `bytes` as a note gives a size: exactly under a megabyte, in megabytes to
// the nearest tenth from there on.
std::string size_text(uint64_t bytes) {
    if (bytes == 1) return message_text(tr("1 byte"));
    if (bytes < 1000000) return message_text(tr("{1} bytes"), {std::to_string(bytes)});
    // Rounds half up to tenths: 1,234,567 bytes give 12 tenths, shown as "1.2 MB", and 1,950,000
    // give 20, shown as "2.0 MB".
    const uint64_t tenths = (bytes + 50000) / 100000;
    return message_text(tr("{1}.{2} MB"),
                        {std::to_string(tenths / 10), std::to_string(tenths % 10)});
}

}  // namespace

std::string OutputFile::shown() const {
    return escape_controls(path_);
}

// The temporary file goes before the lock, so no other run can hold the lock while this run's
// temporary file is still at its name.
OutputFile::~OutputFile() {
    remove_temporary();
    release_lock();
}

bool OutputFile::write(const char* data, size_t length, std::string* err) {
    // An error kept in write_error_ sticks: every later write returns it without touching the
    // file.
    if (file_ == -1 || !write_error_.empty()) {
        *err = file_ == -1 ? message_text(tr("No file to write: {1}"), {shown()}) : write_error_;
        return false;
    }
    // Flushes only when the buffer is full and bytes remain, so a write that ends exactly at the
    // buffer's end leaves it full for the next call. With 256 KiB and 144 bytes free, 1,000 bytes
    // go in as 144, a flush, then 856.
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

bool OutputFile::write_out(std::string* err) {
    if (file_ == -1) {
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

void OutputFile::note_removed(int count, uint64_t bytes) {
    if (count == 0) return;
    const std::u8string folder = folder_.u8string();
    const std::string where = escape_controls(std::string(folder.begin(), folder.end()));
    const std::string size = size_text(bytes);
    notes_.push_back(
        count == 1
            ? message_text(tr("Removed a temporary file ({1}) that an earlier run left in {2}."),
                           {size, where})
            : message_text(tr("Removed {1} temporary files ({2}) that earlier runs left in {3}."),
                           {std::to_string(count), size, where}));
}

bool OutputFile::refuse_for_room(uint64_t expected_size, uint64_t available, bool replacing,
                                 std::string* err) {
    // Needed rounds up and free rounds down: 1,500,000 bytes needed and 1,999,999 free read as 2
    // MB and 1 MB.
    const std::string needed = std::to_string(megabytes_up(expected_size));
    const std::string free_text = std::to_string(available / 1000000);
    *err = message_text(replacing ? tr("Not enough free space for {1}: the new file ({2} MB) is "
                                       "written beside the current one until it replaces it, and "
                                       "only {3} MB are free.")
                                  : tr("Not enough free space for {1}: {2} MB are needed, and only "
                                       "{3} MB are free."),
                        {shown(), needed, free_text});
    // Always false, after removing the temporary file, so a caller can return its result directly.
    remove_temporary();
    return false;
}
