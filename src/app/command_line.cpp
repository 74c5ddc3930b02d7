#include "app/command_line.h"

#include <cstring>

#include "platform/terminal_text.h"
#include "visor_version.h"

namespace {

// Where the tool asks its values, and the exit codes that the system gives:
// those of Linux (a terminal, signals) or of Windows (a console, its control events).
#ifdef _WIN32
#define ASKED_FR "dans la console"
#define ASKED_EN "in the console"
#define SYSTEM_CODES_FR \
    "-1 pas de console utilisable ;\n0xC000013A fin par Ctrl+C ou fermeture de la console.\n"
#define SYSTEM_CODES_EN \
    "-1 no usable console;\n0xC000013A ended by Ctrl+C or by closing the console.\n"
#else
#define ASKED_FR "dans le terminal"
#define ASKED_EN "in the terminal"
#define SYSTEM_CODES_FR "255 pas de terminal utilisable ; 128+n fin par le\nsignal n.\n"
#define SYSTEM_CODES_EN "255 no usable terminal; 128+n ended by signal n.\n"
#endif

// ISO 8859-1, like every text of the tool; the accented letters as octal escapes
// (\351 é, \350 è, \340 à), which no following letter can lengthen.
const char USAGE[] =
    "Usage: visor [--help | --version]\n"
    "\n"
    "visor \351crit le G-code d'un objet fixe, une visi\350re avec trous pour\n"
    "carreaux, pour une imprimante 3D \340 filament. Sans argument, il demande\n" ASKED_FR
    " la hauteur de calibrage du plateau, la temp\351rature de\n"
    "chauffe et la vitesse d'impression, puis \351crit le fichier zadudo0.g dans\n"
    "le r\351pertoire courant.\n"
    "\n"
    "  --help     affiche cette aide\n"
    "  --version  affiche la version\n"
    "\n"
    "Codes de sortie : 0 ex\351cution compl\350te ; 1 \351chec, avec un message ;\n"
    "2 arguments invalides ; " SYSTEM_CODES_FR
    "\n"
    "visor writes the G-code of one fixed object, a visor with holes, for a\n"
    "filament 3D printer. Without arguments it asks, " ASKED_EN
    ", for the\n"
    "bed calibration height, the hot-end temperature and the print speed, then\n"
    "writes the file zadudo0.g in the current directory.\n"
    "\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "\n"
    "Exit codes: 0 complete run; 1 failure, with a message; 2 bad arguments;\n" SYSTEM_CODES_EN;

void put(const std::string& latin1, std::FILE* stream) {
    put_terminal_text(terminal_text(latin1), stream);
    std::fflush(stream);
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
    if (argc <= 1) return {};
    const char* first = argv[1];
    if (argc == 2 && std::strcmp(first, "--help") == 0) return {CommandAction::HELP, ""};
    if (argc == 2 && std::strcmp(first, "--version") == 0) return {CommandAction::VERSION, ""};
    const bool first_known =
        std::strcmp(first, "--help") == 0 || std::strcmp(first, "--version") == 0;
    return {CommandAction::USAGE_ERROR, first_known ? argv[2] : first};
}

std::string usage_text() {
    return USAGE;
}

std::string version_text() {
    return std::string("visor ") + VISOR_VERSION + "\n";
}

int answer_command_line(const CommandLine& command, std::FILE* out, std::FILE* err) {
    switch (command.action) {
        case CommandAction::HELP: put(usage_text(), out); return 0;
        case CommandAction::VERSION: put(version_text(), out); return 0;
        case CommandAction::RUN:
        case CommandAction::USAGE_ERROR: break;
    }
    // The argument as it came, in whatever encoding the shell gave it.
    std::fprintf(err, "visor: argument non reconnu / unknown argument: '%s'\n\n",
                 command.refused.c_str());
    put(usage_text(), err);
    return EXIT_BAD_ARGUMENTS;
}
