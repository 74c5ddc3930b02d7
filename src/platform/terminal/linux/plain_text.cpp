#include "platform/terminal/linux/plain_text.h"

namespace {

// One character for each of 0xA0 to 0xFF, sixteen a line.
constexpr char PLAIN[] =
    " !cL?Y|?\"ca<--r-"
    "??23'u?.,1o>????"
    "AAAAAAACEEEEIIII"
    "DNOOOOOxOUUUUY?s"
    "aaaaaaaceeeeiiii"
    "dnooooo?ouuuuy?y";
static_assert(sizeof PLAIN - 1 == 0x60);

}  // namespace

char plain_character(unsigned char latin1) {
    if (latin1 >= 0xA0) return PLAIN[latin1 - 0xA0];
    return latin1 >= 0x80 ? '?' : static_cast<char>(latin1);
}
