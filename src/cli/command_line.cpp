// The command line: one parser for the global options and every command's
// own (each command's check reads its own), and the help texts.
#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "cli/cli.h"
#include "common/format_freq.h"
#include "rastel/version.h"

namespace rastel::cli {

namespace {

// The options of every command: the help's list, the usage line, and
// ReadGlobalOptions below, which fills the Invocation from them.
struct GlobalOption {
    // The long name first; the second is an alias such as "quiet" for -q, or nullptr.
    const char* names[2];
    const char* value;
    const char* help;
    // nullptr keeps the option out of the usage line but not out of the help list (help and
    // version).
    const char* usage;  // as the usage line has it; none: not there
};
constexpr GlobalOption kGlobal[] = {
    {{"config", nullptr}, "FILE", "read this ativideo.ini instead of searching for one", "[--config FILE]"},
    {{"driver", nullptr}, "NAME", "the bus driver, as I2C= in ativideo.ini", "[--driver NAME]"},
    {{"tuner", nullptr}, "TYPE", "the tuner, a kernel type's number or name, as Type= in [Tuner]", "[--tuner TYPE]"},
    {{"json", nullptr}, nullptr, "machine-readable output", "[--json]"},
    {{"q", "quiet"}, nullptr, "no output but errors", "[-q]"},
    {{"precision", nullptr}, "P", "the tuning step in kHz (default 62.5)", "[--precision 50|31.25|62.5]"},
    {{"fast", nullptr}, nullptr, "fast tuning (low quality)", "[--fast]"},
    {{"pll-off", nullptr}, nullptr, "the PLL switched off", "[--pll-off]"},
    {{"h", "help"}, nullptr, "this text, or a command's own with the command", nullptr},
    {{"version", nullptr}, nullptr, "the version", nullptr},
};

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string Dashed(std::string_view name) { return (name.size() == 1 ? "-" : "--") + std::string(name); }

// "tune, step and search"
std::string Owners(std::string_view option) {
    // Collects every command that declares the option, in Commands() order, for the "goes with"
    // reason.
    std::vector<std::string_view> owners;
    for (const Command* c : Commands()) {
        for (const CommandOption& o : c->options) {
            if (o.name == option) owners.push_back(c->name);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < owners.size(); ++i) {
        // Commas between owners and " and " before the last, e.g. three owners give "tune, step
        // and search".
        if (i) text += i + 1 == owners.size() ? " and " : ", ";
        text += owners[i];
    }
    return text;
}

// The global options' values into the invocation; the reason when one
// makes no sense.
std::optional<std::string> ReadGlobalOptions(const QCommandLineParser& parser, Invocation& in) {
    // Tells an option that was absent (nullopt) apart from one given with an empty value, which
    // the checks below refuse.
    const auto text = [&](const char* name) {
        return parser.isSet(name) ? std::optional<std::string>(parser.value(name).toStdString()) : std::nullopt;
    };
    in.config = text("config");
    in.driver = text("driver");
    in.tuner = text("tuner");
    in.json = parser.isSet("json");
    in.quiet = parser.isSet("q");
    in.fast = parser.isSet("fast");
    in.pllOff = parser.isSet("pll-off");
    if (const auto p = text("precision")) {
        // kHz, written as the precision list writes its entries: "50", "31.25", "62.5".
        in.precision = -1;
        // Matches the text exactly against each step written as FormatFreq writes it, so "62.50"
        // or "62,5" match nothing and are refused.
        for (std::size_t i = 0; i < kTuningSteps.size(); ++i) {
            if (*p == FormatFreq(kTuningSteps[i] * 1000)) in.precision = static_cast<int>(i);
        }
        if (in.precision < 0) return "--precision takes 50, 31.25 or 62.5";
    }
    if (in.config && in.config->empty()) return "--config needs a file name";
    if (in.driver && in.driver->empty()) return "--driver needs a driver name";
    if (in.tuner && in.tuner->empty()) return "--tuner needs a tuner type (rastelctl tuners lists them)";
    if (in.tuner) {
        // Refused here, with why, before a check reads frequencies by it.
        if (const TunerTypeLookup lookup = FindTunerType(*in.tuner); !lookup.Type) {
            return "--tuner " + *in.tuner + ": " + lookup.Error + " (rastelctl tuners lists them)";
        }
    }
    return std::nullopt;
}

// Options and their help, the help in a column two blanks past the longest
// option of the list.
std::string OptionLines(const std::vector<std::pair<std::string, std::string_view>>& options) {
    // At least 18 wide, widened so the longest head still gets two blanks before its help.
    std::size_t column = 18;
    for (const auto& [head, help] : options) column = std::max(column, head.size() + 2);
    std::string text;
    for (const auto& [head, help] : options) {
        text += head;
        text.append(column - head.size(), ' ');
        (text += help) += "\n";
    }
    return text;
}

}  // namespace

std::optional<double> Number(std::string_view text) {
    double value = 0;
    // std::from_chars ignores the locale; it takes no leading blanks or plus sign.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Refused when anything is left over, and for inf or nan, so "12abc" and "inf" give nothing.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> Megahertz(std::string text) {
    // Only text longer than three characters loses a unit, so "MHz" alone stays and fails as a
    // number.
    if (text.size() > 3) {
        std::string unit = text.substr(text.size() - 3);
        for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A trailing unit in any case is cut, then the blanks before it: "175.25 mhz" becomes
        // "175.25". Leading blanks stay and make Number fail.
        if (unit == "mhz") text.erase(text.size() - 3);
        while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    return Number(text);
}

const SettingsLoad& LoadedSettings(const Invocation& in) {
    // Read on the first call only; the mutable pointer caches it in the const invocation for every
    // later caller.
    if (!in.settings) {
        SettingsRequest request;
        request.configPath = in.config;
        request.driver = in.driver;
        request.tuner = in.tuner;
        in.settings = std::make_shared<const SettingsLoad>(LoadStationSettings(request));
    }
    return *in.settings;
}

const TuningState& TunerTables(const Invocation& in) {
    if (!in.tables) {
        const SettingsLoad& load = LoadedSettings(in);
        // Recorded before the tables are built, so InTunerRange knows to stop judging by them.
        in.tunerUnknown = load.tunerRefused;
        // Settings that cannot be read fall back to default StationSettings, so the checks still
        // have tables.
        in.tables = std::make_shared<const TuningState>(Station::TunerTables(load.settings.value_or(StationSettings{})));
    }
    return *in.tables;
}

bool InTunerRange(const Invocation& in, double mhz) {
    const TuningState& t = TunerTables(in);
    // With a refused tuner every frequency passes here and the opening reports the reason.
    return in.tunerUnknown || (mhz >= t.Lowest() && mhz <= t.Highest());
}

std::string TunerRangeText(const Invocation& in) {
    const TuningState& t = TunerTables(in);
    return FormatFreq(t.Lowest()) + " to " + FormatFreq(t.Highest()) + " MHz";
}

const Command* FindCommand(std::string_view name) {
    for (const Command* c : Commands()) {
        if (c->name == name) return c;
    }
    return nullptr;
}

std::string UsageLine() {
    std::string text = "Usage: rastelctl";
    for (const GlobalOption& o : kGlobal) {
        if (o.usage) (text += ' ') += o.usage;
    }
    return text + "\n                 COMMAND [ARGUMENTS]\n";
}

int Usage(const std::string& why) {
    std::fprintf(stderr, "rastelctl: %s\n%s", why.c_str(), UsageLine().c_str());
    return kUsage;
}

std::string GeneralHelp() {
    std::string text = UsageLine() +
                       "Tunes an FI1216-class PAL TV tuner, or one of the kernel's analog tuner types, over the I2C\n"
                       "bus, from a terminal.\n\nCommands:\n";
    for (const Command* c : Commands()) {
        std::string head = "  ";
        head += c->name;
        if (!c->synopsis.empty()) (head += ' ') += c->synopsis;
        // The summary in a column of its own, on the next line after a long synopsis.
        constexpr std::size_t kColumn = 34;
        text += head;
        if (head.size() >= kColumn) {
            (text += '\n').append(kColumn, ' ');
        } else {
            text.append(kColumn - head.size(), ' ');
        }
        (text += c->summary) += "\n";
    }
    text += "\nOptions:\n";
    std::vector<std::pair<std::string, std::string_view>> options;
    for (const GlobalOption& o : kGlobal) {
        std::string head = "  " + Dashed(o.names[0]);
        if (o.names[1]) head += ", " + Dashed(o.names[1]);
        if (o.value) head += std::string(" ") + o.value;
        options.emplace_back(std::move(head), o.help);
    }
    text += OptionLines(options);
    text +=
        "\n'rastelctl COMMAND --help' tells more of each command.\n"
        "\n"
        "Exit status: 0 done, 1 usage, 2 no tuner or no bus, 3 a transfer failed,\n"
        "4 the remote control cannot listen, 5 a search found no station, 6 no\n"
        "picture (snapshot, survey --need-picture), 7 the sound's mode refused (tune\n"
        "--sound), 8 no sound (listen), 130 and 143 stopped by Ctrl-C or SIGTERM. The\n"
        "tuner keeps its last programming after the program ends. See rastelctl(1).\n";
    return text;
}

std::string CommandHelp(const Command& c) {
    std::string text = "Usage: rastelctl [OPTIONS] ";
    text += c.name;
    if (!c.synopsis.empty()) (text += ' ') += c.synopsis;
    ((text += "\n") += c.summary) += "\n";
    if (!c.options.empty()) {
        ((text += "\nOptions of ") += c.name) += ":\n";
        std::vector<std::pair<std::string, std::string_view>> options;
        for (const CommandOption& o : c.options) {
            std::string head = "  " + Dashed(o.name);
            if (!o.value.empty()) (head += ' ') += o.value;
            options.emplace_back(std::move(head), o.help);
        }
        text += OptionLines(options);
    }
    text += "\nThe options of every command: rastelctl --help.\n";
    return text;
}

std::string VersionText() {
    return "rastelctl " RASTEL_VERSION "\n"
           "Copyright (C) 2026 The Rastel developers\n"
           "License GPL-2.0-or-later <https://www.gnu.org/licenses/old-licenses/gpl-2.0.html>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

Parsed ParseCommandLine(const std::vector<std::string>& arguments) {
    Parsed parsed;
    Invocation& in = parsed.invocation;
    // Moves the partly filled result out, so it is only used as a return value.
    const auto usage = [&](std::string why) {
        parsed.action = Parsed::Action::Usage;
        parsed.text = std::move(why);
        return std::move(parsed);
    };

    QCommandLineParser parser;
    // A single dash with several letters is read as short options, so "-qh" is -q and -h.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    for (const GlobalOption& o : kGlobal) {
        QStringList names{o.names[0]};
        if (o.names[1]) names << o.names[1];
        parser.addOption(o.value ? QCommandLineOption(names, o.help, o.value) : QCommandLineOption(names, o.help));
    }
    // Command options are registered once, however many commands share one such as "from".
    std::set<std::string_view> added;
    for (const Command* c : Commands()) {
        for (const CommandOption& o : c->options) {
            if (!added.insert(o.name).second) continue;
            parser.addOption(o.value.empty() ? QCommandLineOption(Q(o.name), Q(o.help))
                                             : QCommandLineOption(Q(o.name), Q(o.help), Q(o.value)));
        }
    }
    QStringList args{"rastelctl"};
    for (const std::string& a : arguments) args << QString::fromLocal8Bit(a.data(), static_cast<qsizetype>(a.size()));
    // Unknown options and options missing their value end here with the parser's text.
    if (!parser.parse(args)) return usage(parser.errorText().toStdString());

    const QStringList positional = parser.positionalArguments();
    // Looked up before help is answered, so "channels --help" gets the command's help. An unknown
    // name gives the general help rather than an error.
    in.command = positional.isEmpty() ? nullptr : FindCommand(positional.first().toStdString());
    // Version wins over help, and both are answered before the command or its words are checked.
    if (parser.isSet("version")) {
        parsed.action = Parsed::Action::Version;
        parsed.text = VersionText();
        return parsed;
    }
    if (parser.isSet("help")) {
        parsed.action = Parsed::Action::Help;
        parsed.text = in.command ? CommandHelp(*in.command) : GeneralHelp();
        return parsed;
    }
    if (positional.isEmpty()) return usage("no command");
    if (!in.command) return usage("unknown command " + positional.first().toStdString());
    for (qsizetype i = 1; i < positional.size(); ++i) in.words.push_back(positional[i].toStdString());

    // Every option given belongs to every command or to this one.
    for (const std::string_view name : added) {
        if (!parser.isSet(Q(name))) continue;
        bool own = false;
        for (const CommandOption& o : in.command->options) own = own || o.name == name;
        if (!own) return usage(Dashed(name) + " goes with " + Owners(name));
    }
    // The global options are read only once the command is known and its options fit it.
    if (auto why = ReadGlobalOptions(parser, in)) return usage(std::move(*why));

    // The command's own options go to its check as they were given.
    GivenOptions given;
    for (const CommandOption& o : in.command->options) {
        // A switch gives an empty value; an option given twice gives its last value.
        if (parser.isSet(Q(o.name))) given.Set(o.name, parser.value(Q(o.name)).toStdString());
    }
    std::string why;
    // The check may read the settings and tables through the invocation; a null task turns its
    // reason into the usage error.
    parsed.task = in.command->check(in, given, why);
    if (!parsed.task) return usage(why);
    return parsed;
}

}  // namespace rastel::cli
