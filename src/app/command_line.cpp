#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "console/entry_fields.h"
#include "console/number_field.h"
#include "platform/output/output_target.h"
#include "platform/terminal/terminal_text.h"
#include "platform/text/messages.h"
#include "visor_version.h"

namespace {

// Where the tool asks its values, and the exit codes that the system gives:
// those of Linux (a terminal, signals) or of Windows (a console, its control events).
const char* asked_where() {
#ifdef _WIN32
    return tr("in the console");
#else
    return tr("in the terminal");
#endif
}

const char* system_exit_codes() {
#ifdef _WIN32
    return tr("-1 no usable console;\n0xC000013A ended by Ctrl+C or by closing the console.\n");
#else
    return tr("255 no usable terminal; 128+n ended by signal n.\n");
#endif
}

// The usage lines, a blank line, then what the tool does, its options and its
// exit codes; {1} where it asks its values, {2} the exit codes the system gives.
const char* usage_pattern() {
    return tr(
        "Usage: visor [--help | --version]\n"
        "       visor [--bed-centre X,Y]\n"
        "       visor --z-start TEXT --temperature TEXT --speed TEXT [--output PATH] [--quiet]\n"
        "             [--bed-centre X,Y]\n"
        "\n"
        "visor writes the G-code of one fixed object, a visor with holes, for a\n"
        "filament 3D printer. Without arguments it asks, {1}, for the\n"
        "bed calibration height, the hot-end temperature and the print speed, then\n"
        "writes the file zadudo0.g in the current directory.\n"
        "\n"
        "  --help     show this help\n"
        "  --version  show the version\n"
        "\n"
        "Without a screen: --z-start, --temperature and --speed, together, give the\n"
        "three values as the field on the screen would take them (at most 9\n"
        "characters; digits, and for the height \"-\" and \".\" or \",\"); the text goes\n"
        "into the file as given, but for a \",\", which goes in as \".\" as on the screen.\n"
        "--output PATH writes that file instead of zadudo0.g; --output - writes the\n"
        "G-code to standard output, with no temporary file: a failed run leaves a\n"
        "truncated stream there (non-zero exit code). --quiet leaves out the\n"
        "progress line (written to standard error when a terminal).\n"
        "\n"
        "--bed-centre X,Y places the object for a bed whose centre is at X,Y in the\n"
        "printer's coordinates (mm, \".\" as decimal point: 117.5,110): every X and Y\n"
        "of the file is moved by that much. Origin in a corner of the bed: half its\n"
        "width and half its depth (110,110 for a 220 x 220 bed); origin at the centre:\n"
        "0,0, the default. The object must stay between -10000 and 10000 mm.\n"
        "\n"
        "Exit codes: 0 complete run; 1 failure, with a message; 2 bad arguments;\n{2}");
}

void put(const std::string& latin1, std::FILE* stream) {
    put_terminal_text(terminal_text(latin1), stream);
    std::fflush(stream);
}

}  // namespace

namespace {

CommandLine refusal(std::string refused, std::string problem = "") {
    CommandLine command;
    command.action = CommandAction::USAGE_ERROR;
    command.refused = std::move(refused);
    command.problem = std::move(problem);
    return command;
}

// A limit as the rules show it: "170", "-40", "10000".
std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Why the field refuses a text, ISO 8859-1.
std::string refusal_rule(FieldRefusal why, const EntryField& field) {
    switch (why) {
        case FieldRefusal::CHARACTER:
            return field.signs_allowed ? tr("only digits, \"-\", \".\" and \",\" are allowed")
                                       : tr("only digits are allowed");
        case FieldRefusal::LENGTH: return tr("more than 9 characters");
        case FieldRefusal::SECOND_MINUS: return tr("a second \"-\"");
        case FieldRefusal::SECOND_POINT: return tr("a second decimal separator");
        case FieldRefusal::RANGE:
            return fill(tr("out of the range {1} to {2}"),
                        {number_text(field.low), number_text(field.high)});
        case FieldRefusal::ACCEPTED: break;
    }
    return "";
}

constexpr char BED_CENTRE_OPTION[] = "--bed-centre";

// Why --bed-centre refuses a text, ISO 8859-1.
std::string bed_centre_rule(BedCentreRefusal why) {
    if (why == BedCentreRefusal::RANGE) {
        return fill(tr("the object would leave {1} to {2} mm in X or in Y"),
                    {number_text(-BED_COORDINATE_LIMIT), number_text(BED_COORDINATE_LIMIT)});
    }
    return tr("two numbers X,Y in mm, \".\" as decimal point (110,110 or 117.5,110)");
}

// The bed's centre from the option's text, or the refusal to return.
bool take_bed_centre(const std::string& text, CommandLine& command, CommandLine& refused) {
    const BedCentreRefusal why = read_bed_centre(text.c_str(), command.bed_centre);
    if (why == BedCentreRefusal::ACCEPTED) return true;
    refused = refusal(text, bed_centre_rule(why));
    refused.option = BED_CENTRE_OPTION;
    return false;
}

struct ValueOption {
    const char* name;
    FieldKind kind;
};
constexpr ValueOption VALUE_OPTIONS[] = {
    {"--z-start", FIELD_Z_START}, {"--temperature", FIELD_HEAT_TEMP}, {"--speed", FIELD_SPEED}};

// The options that take a value, as the next argument or after "=".
constexpr const char* VALUE_OPTION_NAMES[] = {"--z-start", "--temperature", "--speed", "--output",
                                              BED_CENTRE_OPTION};
// The options that take none.
constexpr const char* FLAG_NAMES[] = {"--help", "--version", "--quiet"};

template <size_t N>
bool listed(const std::string& name, const char* const (&names)[N]) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The arguments as the parser is to read them, each value option's value
// found as the parser finds it (the next argument, whatever it is, or the text
// after "="), so that what the parser would refuse in its own words is refused
// here in the tool's: a value option given twice or without its value, a flag
// given a value. "--name=" becomes "--name" and an empty argument, read as
// "--name ''" is. False, with the refusal in `refused`, on such a fault.
bool prepare_arguments(int argc, const char* const* argv, std::vector<std::string>& prepared,
                       CommandLine& refused) {
    prepared.assign(argv, argv + 1);
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        prepared.push_back(argument);
        // The parser's end of options, which the tool has no use for: the
        // parser refuses it as an argument it does not know, whatever follows.
        if (argument == "--") {
            prepared.insert(prepared.end(), argv + i + 1, argv + argc);
            return true;
        }
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (equals != std::string::npos && listed(name, FLAG_NAMES)) {
            refused = refusal(argument);
            return false;
        }
        if (!listed(name, VALUE_OPTION_NAMES)) continue;
        if (std::find(given.begin(), given.end(), name) != given.end()) {
            refused = refusal("", fill(tr("visor: {1} is given more than once"), {name}));
            return false;
        }
        given.push_back(name);
        if (equals == std::string::npos) {
            if (i + 1 == argc) {
                refused = refusal("", fill(tr("visor: {1}: value missing"), {name}));
                return false;
            }
            prepared.push_back(argv[++i]);
        } else if (equals + 1 == argument.size()) {
            prepared.back() = name;
            prepared.push_back("");
        }
    }
    return true;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
    if (argc <= 1) return {};
    std::vector<std::string> prepared;
    CommandLine refused;
    if (!prepare_arguments(argc, argv, prepared, refused)) return refused;
    CLI::App app;
    app.set_help_flag();  // the tool's own text, and "--help --help"
    app.allow_extras();
    size_t help = 0;
    bool version = false;
    std::string values[3];
    bool given[3] = {};
    std::string output;
    bool quiet = false;
    app.add_flag("--help", help);
    app.add_flag("--version", version);
    CLI::Option* value_options[3];
    for (int i = 0; i < 3; ++i) {
        value_options[i] = app.add_option(VALUE_OPTIONS[i].name, values[i]);
    }
    CLI::Option* output_option = app.add_option("--output", output);
    app.add_flag("--quiet", quiet);
    std::string bed_centre;
    CLI::Option* bed_centre_option = app.add_option(BED_CENTRE_OPTION, bed_centre);
    std::vector<const char*> arguments;
    for (const std::string& argument : prepared) arguments.push_back(argument.c_str());
    try {
        app.parse(static_cast<int>(arguments.size()), arguments.data());
    } catch (const CLI::ParseError&) {
        // What the parser refuses is refused above, each in its own words.
        return refusal("", tr("visor: the arguments cannot be read"));
    }
    if (!app.remaining().empty()) return refusal(app.remaining().front());
    for (int i = 0; i < 3; ++i) given[i] = value_options[i]->count() > 0;
    const bool any_value = given[0] || given[1] || given[2];
    const bool centre_given = bed_centre_option->count() > 0;
    if (help > 0 || version) {
        if (any_value || output_option->count() > 0 || quiet || centre_given) {
            return refusal("", tr("visor: --help and --version go alone"));
        }
        if (help > 0 && version) {
            // The one that comes second is the one refused.
            for (size_t i = 1; i < arguments.size(); ++i) {
                const char* argument = arguments[i];
                if (std::strcmp(argument, "--help") == 0) return refusal("--version");
                if (std::strcmp(argument, "--version") == 0) return refusal("--help");
            }
        }
        CommandLine command;
        command.action = help > 0 ? CommandAction::HELP : CommandAction::VERSION;
        return command;
    }
    CommandLine command;
    if (centre_given) {
        if (!take_bed_centre(bed_centre, command, refused)) return refused;
        if (!any_value && output_option->count() == 0 && !quiet) return command;  // the screen
    }
    if (!(given[0] && given[1] && given[2])) {
        return refusal("", tr("visor: --z-start, --temperature and --speed go together"));
    }
    command.action = CommandAction::SCRIPTED;
    for (int i = 0; i < 3; ++i) {
        const EntryField& field = entry_field(VALUE_OPTIONS[i].kind);
        const FieldRefusal why =
            take_typed_text(values[i].c_str(), field, command.texts.*field.text);
        if (why != FieldRefusal::ACCEPTED) {
            refused = refusal(values[i], refusal_rule(why, field));
            refused.option = VALUE_OPTIONS[i].name;
            return refused;
        }
    }
    if (output_option->count() > 0) {
        if (output.empty()) return refusal("", tr("visor: --output: empty path"));
        command.output_path = output;
    }
    command.quiet = quiet;
    return command;
}

std::string usage_text() {
    return fill(usage_pattern(), {asked_where(), system_exit_codes()});
}

std::string version_text() {
    return std::string("visor ") + VISOR_VERSION + "\n";
}

int answer_command_line(const CommandLine& command, std::FILE* out, std::FILE* err) {
    switch (command.action) {
        case CommandAction::HELP: put(usage_text(), out); return 0;
        case CommandAction::VERSION: put(version_text(), out); return 0;
        case CommandAction::RUN:
        case CommandAction::SCRIPTED:
        case CommandAction::USAGE_ERROR: break;
    }
    if (!command.problem.empty()) {
        // One line for what is wrong, then the usage lines. A value goes out as
        // it came, in the system's encoding (a Windows console gets its
        // characters); the rest is the tool's text.
        if (!command.option.empty()) {
            put_terminal_text(
                "visor: " + command.option + " " + escape_controls(command.refused) + ": ", err);
        }
        put(command.problem + "\n\n", err);
        const std::string usage = usage_text();
        put(usage.substr(0, usage.find("\n\n") + 1), err);
        return EXIT_BAD_ARGUMENTS;
    }
    // The argument as it came, in the system's encoding, inside the tool's text.
    const std::string_view pattern = tr("visor: unknown argument: '{1}'");
    const std::size_t at = std::min(pattern.find("{1}"), pattern.size());
    put_terminal_text(terminal_text(pattern.substr(0, at)) + escape_controls(command.refused) +
                          terminal_text(pattern.substr(std::min(at + 3, pattern.size()))) + "\n\n",
                      err);
    put(usage_text(), err);
    return EXIT_BAD_ARGUMENTS;
}
