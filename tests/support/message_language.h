#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/text/messages.h"

// The tool's messages in French for the life of the object, where a test can
// choose the language (Linux with the fr_FR.UTF-8 locale installed, the
// catalogue of this build); then the language the test process had, English.
class FrenchMessages {
public:
    FrenchMessages() {
#ifndef _WIN32
        const char* all = std::getenv("LC_ALL");
        had_all_ = all != nullptr;
        if (all) saved_all_ = all;
        saved_locale_ = std::setlocale(LC_MESSAGES, nullptr);
        if (!std::setlocale(LC_MESSAGES, "fr_FR.UTF-8")) return;
        setenv("LC_ALL", "fr_FR.UTF-8", 1);
        choose_message_language(VISOR_CATALOGUE_FOLDER);
        active_ = true;
#endif
    }
    ~FrenchMessages() {
#ifndef _WIN32
        if (had_all_) {
            setenv("LC_ALL", saved_all_.c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
        std::setlocale(LC_MESSAGES, saved_locale_.c_str());
        choose_message_language(VISOR_CATALOGUE_FOLDER);
#endif
    }
    FrenchMessages(const FrenchMessages&) = delete;
    FrenchMessages& operator=(const FrenchMessages&) = delete;

    // False where the French messages cannot be had: the test is to be skipped.
    bool active() const {
        return active_;
    }

private:
    bool active_ = false;
    bool had_all_ = false;
    std::string saved_all_;
    std::string saved_locale_;
};
