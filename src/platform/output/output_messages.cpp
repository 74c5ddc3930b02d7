// The output file's messages, each worded once for every system.
#include "platform/output/output_messages.h"

#include "platform/text/messages.h"

namespace {

// Whole decimal megabytes, rounded up: 0 bytes give 0 and 2,000,001 give 3.
uint64_t megabytes_up(uint64_t bytes) {
    return (bytes + 999999) / 1000000;
}

// `bytes` as a note gives a size: exactly under a megabyte, in megabytes to
// the nearest tenth from there on.
std::string size_text(uint64_t bytes) {
    // Only exactly one byte takes the singular; zero reads "0 bytes".
    if (bytes == 1) return message_text(tr("1 byte"));
    if (bytes < 1000000) return message_text(tr("{1} bytes"), {std::to_string(bytes)});
    // Half a tenth rounds up: 1,049,999 bytes give 10 tenths, "1.0 MB", and 1,050,000 give 11,
    // "1.1 MB".
    const uint64_t tenths = (bytes + 50000) / 100000;
    return message_text(tr("{1}.{2} MB"),
                        {std::to_string(tenths / 10), std::to_string(tenths % 10)});
}

}  // namespace

// The reason is inserted as given, so a fragment such as the one another_run_writes builds
// completes the sentence after the colon.
std::string cannot_create(const std::string& shown, const std::string& reason) {
    return message_text(tr("Cannot create {1}: {2}"), {shown, reason});
}

// Worded as a reason, lowercase with a closing full stop, to fill the second place of
// cannot_create.
std::string not_a_file_name() {
    return message_text(tr("it names a folder, not a file."));
}

// A reason fragment worded like not_a_file_name.
std::string changed_while_starting() {
    return message_text(tr("it changed while the run started."));
}

std::string another_run_writes(const std::string& shown, const std::string& lock_shown) {
    // A run holds its lock as any program may: which of the two holds it
    // cannot be told.
    return cannot_create(
        shown,
        message_text(tr("another run or another program holds its lock file {1}."), {lock_shown}));
}

// Only the folder is escaped here; `shown` and `reason` go in unchanged.
std::string cannot_create_temporary(const std::string& folder, const std::string& shown,
                                    const std::string& reason) {
    return message_text(tr("Cannot create a temporary file in {1} for {2}: {3}"),
                        {escape_controls(folder), shown, reason});
}

// `current` picks the wording that names the current folder; check_target_folder passes true only
// when the folder part is "." and stat reports ENOENT.
std::string removed_folder(const std::string& shown, const std::string& folder, bool current) {
    return message_text(current ? tr("Cannot create {1}: the current folder {2} has been removed.")
                                : tr("Cannot create {1}: the folder {2} has been removed."),
                        {shown, escape_controls(folder)});
}

std::string cannot_write(const std::string& shown, const std::string& reason) {
    return message_text(tr("Cannot write {1}: {2}"), {shown, reason});
}

std::string cannot_replace(const std::string& shown, const std::string& reason) {
    return message_text(tr("Cannot replace {1}: {2}"), {shown, reason});
}

// Begins with a semicolon and has no capital: it is appended to another message, not shown on its
// own.
std::string left_behind(const std::string& left) {
    return message_text(tr("; the new file could not be removed either and stays as {1}"),
                        {escape_controls(left)});
}

// `where` goes in unescaped; both link fragments are reasons that end with a full stop.
std::string link_to_nothing(const std::string& where) {
    return message_text(tr("it is a link to {1}, which does not exist."), {where});
}

std::string link_to_folder(const std::string& where) {
    return message_text(tr("it is a link to the folder {1}."), {where});
}

// These lock fragments are reasons too, for cannot_create; `lock_shown` and `reason` are inserted
// unescaped.
std::string lock_cannot_be_created(const std::string& lock_shown, const std::string& reason) {
    return message_text(tr("its lock file {1} cannot be created: {2}"), {lock_shown, reason});
}

std::string lock_cannot_be_opened(const std::string& lock_shown, const std::string& reason) {
    return message_text(tr("its lock file {1} cannot be opened: {2}"), {lock_shown, reason});
}

// `what` names what holds the name, such as the wording a_link gives.
std::string lock_name_taken(const std::string& lock_shown, const std::string& what) {
    return message_text(tr("the name of its lock file, {1}, is taken by {2}"), {lock_shown, what});
}

std::string a_link() {
    return message_text(tr("a link"));
}

// A full stop follows `cause`, which is therefore given without one.
std::string not_locked_note(const std::string& shown, const std::string& cause) {
    return message_text(
        tr("Not locked: {1} was written without the lock that keeps other runs out: {2}."),
        {shown, cause});
}

std::string removed_note(int count, uint64_t bytes, const std::string& folder) {
    // Zero gives an empty string instead of a sentence.
    if (count == 0) return "";
    const std::string where = escape_controls(folder);
    const std::string size = size_text(bytes);
    return count == 1
               ? message_text(tr("Removed a temporary file ({1}) that an earlier run left in {2}."),
                              {size, where})
               : message_text(
                     tr("Removed {1} temporary files ({2}) that earlier runs left in {3}."),
                     {std::to_string(count), size, where});
}

std::string no_room(const std::string& shown, uint64_t expected_size, uint64_t available,
                    bool replacing) {
    // Needed is rounded up and free down, so the numbers never show room that is not there:
    // 2,500,000 needed and 2,999,999 free read as 3 MB and 2 MB.
    const std::string needed = std::to_string(megabytes_up(expected_size));
    const std::string free_text = std::to_string(available / 1000000);
    return message_text(replacing ? tr("Not enough free space for {1}: the new file ({2} MB) is "
                                       "written beside the current one until it replaces it, and "
                                       "only {3} MB are free.")
                                  : tr("Not enough free space for {1}: {2} MB are needed, and only "
                                       "{3} MB are free."),
                        {shown, needed, free_text});
}

// One other name takes the singular wording, any other count the plural; put_in_place sets the
// count only from a link count above one, so it is at least one there.
std::string other_names_note(const std::string& path, uint64_t other_names) {
    const std::string shown_path = escape_controls(path);
    return other_names == 1
               ? message_text(tr("The previous {1} had another name (a hard link): that name "
                                 "keeps the previous content."),
                              {shown_path})
               : message_text(tr("The previous {1} had {2} other names (hard links): they keep "
                                 "the previous content."),
                              {shown_path, std::to_string(other_names)});
}

// The reason sits mid-sentence, between the colon and the warning about a power cut.
std::string folder_not_on_disk(const std::string& path, const std::string& reason) {
    return message_text(tr("The folder of {1} could not be written to disk: {2}; "
                           "the new file may not survive a power cut."),
                        {escape_controls(path), reason});
}

// The sentence itself comes from `owner`; {1} gets the escaped path and {2} the target kind's
// wording.
std::string direct_write_note(const std::string& path, TargetKind kind, const OutputOwner& owner) {
    return message_text(owner.written_straight(), {escape_controls(path), target_kind_text(kind)});
}

std::string owner_not_kept(const std::string& shown, const std::string& owner_now,
                           const std::string& owner_before, const std::string& reason) {
    // Both owners and the reason are inserted as given, unescaped.
    return message_text(tr("The new {1} belongs to {2}, not to {3} as the previous one did: {4}."),
                        {shown, owner_now, owner_before, reason});
}
