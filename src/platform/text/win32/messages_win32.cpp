#include <windows.h>

#include "platform/text/message_catalogue.h"
#include "platform/text/messages.h"
#include "visor_french_catalogue.h"

namespace {

// Set once at start, before any other thread runs; read-only after.
MessageCatalogue french;

}  // namespace

void choose_message_language(const char*) {
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_FRENCH) {
        french.load(FRENCH_CATALOGUE, sizeof FRENCH_CATALOGUE);
    }
}

const char* tr(const char* english) {
    const char* translated = french.find(english);
    return translated ? translated : english;
}
