#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The tool's messages are written in English in the code and shown in the
// user's language where the French catalogue has them. The screen itself and
// a few fixed texts stay as they are, untranslated.

// Chooses the messages' language from the user's settings: on Linux the
// locale's (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), with the catalogue read from
// `catalogue_folder` (null: share/locale beside the program's folder); on
// Windows the user's display language, with the catalogue built into the
// program. English when no catalogue serves that language. Call once, first.
void choose_message_language(const char* catalogue_folder = nullptr);

// The message `english` in the chosen language, as ISO 8859-1 text; `english`
// itself when the catalogue has no translation of it.
const char* tr(const char* english);

// `pattern` with each "{1}" to "{9}" replaced by that value (counted from 1),
// so that a translation may put the values in another order.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

// A message as the terminal shows it beside the system's paths: `pattern`
// (ISO 8859-1, from tr()) in the terminal's encoding, with "{1}".."{9}"
// replaced by `values`, which are already in that encoding.
std::string message_text(const char* pattern, std::initializer_list<std::string_view> values = {});
