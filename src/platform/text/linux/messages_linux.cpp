#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <string>

#include "platform/text/messages.h"

namespace {

constexpr char DOMAIN_NAME[] = "visor";

// share/locale beside the program's folder: /usr/share/locale for /usr/bin/visor,
// and the build tree's own copy for a program that was not installed.
std::string catalogue_beside_program() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "/usr/share/locale";
    std::string program(path, static_cast<std::size_t>(length));
    const std::size_t slash = program.rfind('/');
    return program.substr(0, slash == std::string::npos ? 0 : slash) + "/../share/locale";
}

}  // namespace

void choose_message_language(const char* catalogue_folder) {
    std::setlocale(LC_MESSAGES, "");
    const std::string folder = catalogue_folder ? catalogue_folder : catalogue_beside_program();
    bindtextdomain(DOMAIN_NAME, folder.c_str());
    // The tool's texts are ISO 8859-1 inside, whatever the terminal's encoding.
    bind_textdomain_codeset(DOMAIN_NAME, "ISO-8859-1");
}

const char* tr(const char* english) {
    return dgettext(DOMAIN_NAME, english);
}
