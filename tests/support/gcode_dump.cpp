// gcode_dump OUTPUT Z_START HEAT_TEMP SPEED [EPOCH [BED_CENTRE]]
// Writes the whole object as the tool would, stamped with EPOCH (default 0),
// for a bed centred at BED_CENTRE ("X,Y", default 0,0).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gcode/bed_centre.h"
#include "gcode/emitter.h"
#include "gcode/path_set.h"
#include "gcode/print_program.h"

namespace {

// Writes each line's bytes as given and adds nothing, so the file is the lines sent, one after
// another.
class FileSink : public LineSink {
public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    void send_line(const char* text, size_t length) override {
        std::fwrite(text, 1, length, file_);
    }

private:
    std::FILE* file_;
};

// strncpy leaves no terminator when `from` has MAX_CHARS characters or more; the explicit zero
// cuts longer arguments to MAX_CHARS. `to` needs MAX_CHARS + 1 bytes.
void copy_entry(char* to, const char* from) {
    std::strncpy(to, from, EntryTexts::MAX_CHARS);
    to[EntryTexts::MAX_CHARS] = 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s OUTPUT Z_START HEAT_TEMP SPEED [EPOCH [X,Y]]\n", argv[0]);
        return 2;
    }
    BedCentre centre;
    // The centre is read only when a sixth argument is given; otherwise it stays
    // default-constructed. Bad arguments exit with 2, file errors with 1.
    if (argc > 6 && read_bed_centre(argv[6], centre) != BedCentreRefusal::ACCEPTED) {
        std::fprintf(stderr, "%s: bad bed centre\n", argv[6]);
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    EntryTexts texts;
    copy_entry(texts.z_start_text, argv[2]);
    copy_entry(texts.heat_temp_text, argv[3]);
    copy_entry(texts.speed_text, argv[4]);
    FileSink sink(file);
    GcodeEmitter emitter(texts, sink, centre);
    VisorPathSet paths;
    build_path_set(paths);
    // atol gives 0 for an epoch that is not a number.
    write_object(emitter, paths, argc > 5 ? std::atol(argv[5]) : 0);
    // A failed final flush shows in fclose and turns into exit code 1.
    return std::fclose(file) == 0 ? 0 : 1;
}
