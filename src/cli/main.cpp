// rastelctl: the tuner from a terminal and from scripts, with no display.
// The same rooms as the window, so every byte on the bus is what the window
// would send.

#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bus/i2cdll32.h"
#include "cli/cli_remote.h"
#include "cli/terminal_face.h"
#include "common/config_file.h"
#include "common/format_freq.h"
#include "common/sys.h"
#include "rastel/version.h"
#include "remote/remote_settings.h"
#include "remote_server/remote_server.h"
#include "survey/survey.h"
#include "survey/survey_files.h"
#include "tuner/tuner.h"
#include "tuning/channel_table.h"
#include "tuning/tuning_core.h"

namespace {

using rastel::TuningCore;
using rastel::TuningState;

// Exit codes, as the manual page has them.
constexpr int kDone = 0;
constexpr int kUsage = 1;
constexpr int kNoTuner = 2;
constexpr int kTransferFailed = 3;
constexpr int kInterrupted = 130;

constexpr char kUsageLine[] =
    "Usage: rastelctl [--config FILE] [--driver NAME] [--json] [-q] [--precision 50|31.25|62.5] [--fast] [--pll-off]\n"
    "                 COMMAND [ARGUMENTS]\n";

constexpr char kHelp[] =
    "Tunes an FI1216-class PAL TV tuner over the I2C bus, from a terminal.\n"
    "\n"
    "Commands:\n"
    "  probe                         find the tuner; prints its address (0xC0)\n"
    "  tune FREQ|CHANNEL [--from F]  tune to MHz (175.25) or a channel (E5, R6, SE7, 21)\n"
    "  status [--watch [--interval MS]]  lock, AFC level and status byte\n"
    "  step up|down|up2|down2 --from FREQ  the four step buttons, from FREQ\n"
    "  search up|down --from FREQ    the station search; prints where it settled\n"
    "  survey [1|2|3] [--format tvtime|xawtv|csv|json] [-o FILE]  every station of the range or a band\n"
    "  channels                      the channel table\n"
    "  serve [--listen HOST:PORT]    the remote control (rigctld protocol) without a window\n"
    "\n"
    "Options:\n"
    "  --config FILE   read this ativideo.ini instead of searching for one\n"
    "  --driver NAME   the bus driver, as I2C= in ativideo.ini\n"
    "  --json          machine-readable output\n"
    "  -q              no output but errors\n"
    "  --precision P   the tuning step in kHz (default 62.5)\n"
    "  --fast          fast tuning (low quality)\n"
    "  --pll-off       the PLL switched off\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 done, 1 usage, 2 no tuner or no bus, 3 a transfer failed,\n"
    "130 stopped by Ctrl-C. The tuner keeps its last programming after the\n"
    "program ends. See rastelctl(1).\n";

constexpr char kVersion[] =
    "rastelctl " RASTEL_VERSION "\n"
    "Copyright (C) 2026 The Rastel developers\n"
    "License GPL-2.0-or-later <https://www.gnu.org/licenses/old-licenses/gpl-2.0.html>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

struct Options {
    std::optional<std::string> config, driver, from, format, output, listen;
    bool json = false, quiet = false, fast = false, pllOff = false, watch = false;
    int precision = rastel::kDefaultPrecision;
    int intervalMs = 100;
    std::vector<std::string> words;  // the command and its arguments
};

int Usage(const std::string& why) {
    std::fprintf(stderr, "rastelctl: %s\n%s", why.c_str(), kUsageLine);
    return kUsage;
}

std::optional<double> Number(const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool InRange(double mhz) { return mhz >= rastel::kTunerLowest && mhz <= rastel::kTunerHighest; }

// The options, wherever they stand; false with the reason on a bad one.
bool Parse(int argc, char** argv, Options& o, std::string& why) {
    const std::map<std::string, std::optional<std::string>*> valued = {
        {"--config", &o.config}, {"--driver", &o.driver}, {"--from", &o.from},
        {"--format", &o.format}, {"-o", &o.output},       {"--listen", &o.listen},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (auto it = valued.find(a); it != valued.end()) {
            if (i + 1 >= argc) return why = a + " needs a value", false;
            *it->second = argv[++i];
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "-q") {
            o.quiet = true;
        } else if (a == "--fast") {
            o.fast = true;
        } else if (a == "--pll-off") {
            o.pllOff = true;
        } else if (a == "--watch") {
            o.watch = true;
        } else if (a == "--precision" || a == "--interval") {
            if (i + 1 >= argc) return why = a + " needs a value", false;
            const std::string v = argv[++i];
            if (a == "--interval") {
                const auto ms = Number(v);
                if (!ms || *ms < 1 || *ms > 60000 || *ms != std::floor(*ms)) return why = "--interval takes 1 to 60000 ms", false;
                o.intervalMs = static_cast<int>(*ms);
            } else if (v == "50") {
                o.precision = 0;
            } else if (v == "31.25") {
                o.precision = 1;
            } else if (v == "62.5") {
                o.precision = 2;
            } else {
                return why = "--precision takes 50, 31.25 or 62.5", false;
            }
        } else if (a.size() > 1 && a[0] == '-' && !Number(a)) {
            return why = "unknown option " + a, false;
        } else {
            o.words.push_back(a);
        }
    }
    if (o.words.empty()) return why = "no command", false;
    return true;
}

std::string Json(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

// What a command reads back after a tune: where, which channel, lock, AFC.
void PrintTuned(const Options& o, const TuningState& s) {
    if (o.quiet) return;
    const int line = s.ShownChannel;
    const std::string channel = line > 0 && line <= s.ChannelCount ? std::string(rastel::ChannelName(s.Channels[line].Name)) : "";
    const bool locked = rastel::IsLocked(s.Status);
    const int afc = rastel::AfcLevel(s.Status);
    if (o.json) {
        std::printf("{\"frequency_mhz\": %s, \"frequency_hz\": %lld, \"band\": %d, \"channel\": %s, \"lock\": %s, \"afc\": %d, "
                    "\"status\": %d}\n",
                    rastel::FormatFreq(s.LastFreq).c_str(), std::llround(s.LastFreq * 1e6), s.Band, Json(channel).c_str(),
                    locked ? "true" : "false", afc, s.Status);
    } else {
        std::printf("frequency: %s MHz\nchannel: %s\nlock: %s\nafc: %d\n", rastel::FormatFreq(s.LastFreq).c_str(),
                    channel.empty() ? "-" : channel.c_str(), locked ? "yes" : "no", afc);
    }
}

void PrintStatus(const Options& o, std::uint8_t status) {
    if (o.quiet) return;
    const bool locked = rastel::IsLocked(status);
    if (o.json) {
        std::printf("{\"lock\": %s, \"afc\": %d, \"status\": %d}\n", locked ? "true" : "false", rastel::AfcLevel(status), status);
    } else {
        std::printf("lock: %s\nafc: %d\nstatus: 0x%s\n", locked ? "yes" : "no", rastel::AfcLevel(status),
                    rastel::ByteToHex(status).c_str());
    }
    std::fflush(stdout);
}

// A progress bar on stderr, when stderr is a terminal.
class ProgressBar : public rastel::SurveyListener {
public:
    ProgressBar() : shown_(isatty(STDERR_FILENO) == 1) {}
    ~ProgressBar() override {
        if (shown_ && drawn_) std::fputs("\n", stderr);
    }
    void SurveyProgress(double fraction, std::chrono::milliseconds left) override {
        if (!shown_) return;
        const int percent = static_cast<int>(fraction * 100);
        if (percent == last_) return;
        last_ = percent;
        drawn_ = true;
        const int width = 40, filled = static_cast<int>(fraction * width);
        std::fprintf(stderr, "\r[%s%s] %3d %%  %lld s left  %zu stations ", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(width - filled), ' ').c_str(), percent,
                     static_cast<long long>((left.count() + 999) / 1000), stations_);
    }
    void SurveyStationFound(const rastel::SurveyStation&, bool replaces) override {
        if (!replaces) ++stations_;
    }
    void SurveySampled(const rastel::SurveySample&) override {}

private:
    bool shown_;
    bool drawn_ = false;
    int last_ = -1;
    std::size_t stations_ = 0;
};

bool WriteFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".rastelctl-new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!(out << text) || !out.flush()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) return std::printf("%s%s", kUsageLine, kHelp) < 0;
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) return std::fputs(kVersion, stdout) < 0;
    Options o;
    std::string why;
    if (!Parse(argc, argv, o, why)) return Usage(why);
    const std::string command = o.words[0];
    const std::vector<std::string> args(o.words.begin() + 1, o.words.end());

    // Every argument is checked before anything reaches the tuner.
    std::optional<double> from;
    if (o.from) {
        from = Number(*o.from);
        if (!from || !InRange(*from)) return Usage("--from takes a frequency of 48.25 to 855.25 MHz, not " + *o.from);
    }
    const auto only = [&](std::size_t n) { return args.size() == n; };
    int surveyBand = 0;
    std::optional<rastel::SurveyFormat> format;
    if (command == "probe" || command == "channels" || command == "serve") {
        if (!only(0)) return Usage(command + " takes no arguments");
    } else if (command == "tune") {
        if (!only(1)) return Usage("tune takes one frequency or channel");
    } else if (command == "status") {
        if (!only(0)) return Usage("status takes no arguments");
    } else if (command == "step") {
        if (!only(1) || (args[0] != "up" && args[0] != "down" && args[0] != "up2" && args[0] != "down2")) {
            return Usage("step takes up, down, up2 or down2");
        }
        if (!from) return Usage("step needs --from FREQ: the tuner's frequency cannot be read back");
    } else if (command == "search") {
        if (!only(1) || (args[0] != "up" && args[0] != "down")) return Usage("search takes up or down");
        if (!from) return Usage("search needs --from FREQ: the tuner's frequency cannot be read back");
    } else if (command == "survey") {
        if (args.size() > 1 || (only(1) && args[0] != "1" && args[0] != "2" && args[0] != "3")) {
            return Usage("survey takes a band: 1, 2 or 3, or none for all");
        }
        if (only(1)) surveyBand = args[0][0] - '0';
        if (o.format) {
            format = rastel::FormatByName(*o.format);
            if (!format) return Usage("--format takes tvtime, xawtv, csv or json");
        } else if (o.output) {
            format = rastel::FormatForFile(*o.output);
        }
        if (o.json && !o.format) format = rastel::SurveyFormat::Json;
    } else {
        return Usage("unknown command " + command);
    }
    if (o.watch && command != "status") return Usage("--watch goes with status");
    if (o.listen && command != "serve") return Usage("--listen goes with serve");
    if ((o.format || o.output) && command != "survey") return Usage("--format and -o go with survey");
    if (o.from && command != "tune" && command != "step" && command != "search") return Usage("--from goes with tune, step and search");

    rastel::cli::TerminalView view;
    rastel::cli::TerminalDialogs dialogs;
    if (command == "channels") {
        rastel::TuningState state;
        rastel::BuildChannelTable(state);
        if (o.quiet) return kDone;
        if (o.json) std::printf("{\"channels\": [");
        for (std::int32_t i = 1; i <= state.ChannelCount; ++i) {
            const std::string name(rastel::ChannelName(state.Channels[i].Name));
            if (o.json) {
                std::printf("%s\n  {\"name\": %s, \"frequency_mhz\": %s}", i > 1 ? "," : "", Json(name).c_str(),
                            rastel::FormatFreq(state.Channels[i].Freq).c_str());
            } else {
                std::printf("%-4s %s\n", name.c_str(), rastel::FormatFreq(state.Channels[i].Freq).c_str());
            }
        }
        if (o.json) std::printf("\n]}\n");
        return kDone;
    }

    std::optional<double> tuneMHz;
    int tuneLine = 0;
    if (command == "tune") {
        rastel::TuningState table;
        rastel::BuildChannelTable(table);
        tuneLine = rastel::ChannelLineByName(table, args[0]);
        if (!tuneLine) {
            tuneMHz = Number(args[0]);
            if (!tuneMHz) return Usage("no such channel: " + args[0] + " (rastelctl channels lists them)");
            if (!InRange(*tuneMHz)) return Usage(args[0] + " MHz is outside the tuner's range, 48.25 to 855.25 MHz");
        }
    }
    std::optional<rastel::RemoteSettings> serveSettings;
    if (command == "serve") {
        const auto ini = o.config ? std::optional<std::string>(*o.config) : rastel::FindAtiVideoIni();
        const auto read = [&](const char* key) {
            return ini ? rastel::ReadIniValue(*ini, "RemoteControl", key) : std::optional<std::string>();
        };
        const rastel::RemoteSettingsResult r = rastel::ParseRemoteSettings(
            o.listen ? o.listen : (read("Listen") ? read("Listen") : std::optional<std::string>("127.0.0.1:4532")),
            read("AllowedHosts"), read("IdleTimeout"));
        if (!r.settings) return Usage(r.error.empty() ? "serve needs --listen HOST:PORT" : r.error);
        serveSettings = r.settings;
    }

    // The bus and the probe, as the window's start-up has them.
    if (o.config) ::setenv("RASTEL_CONFIG", o.config->c_str(), 1);  // the drivers read the same file
    rastel::I2cdll32 bus;
    const std::string driver = o.driver ? *o.driver : rastel::ConfiguredDriverName();
    if (!bus.OpenI2CBus(driver)) {
        std::fprintf(stderr, "rastelctl: cannot use the bus driver %s; set I2C= in ativideo.ini or give --driver\n",
                     driver.c_str());
        return kNoTuner;
    }
    TuningCore core(bus, view, dialogs);
    if (!core.FindTuner()) {
        std::fprintf(stderr, "rastelctl: no tuner answered at 0xC0, 0xC6, 0xC4 or 0xC2; is the card's bus the configured one?\n");
        return kNoTuner;
    }
    view.OnInterrupt([&core] { core.RequestClose(); });
    rastel::cli::CatchInterrupts();
    core.AssumeSettings(o.precision, o.fast, o.pllOff);
    core.LoadChannelTable();
    const TuningState& s = core.State();
    const auto failed = [&] { return core.FailedTransfers() > 0; };
    const auto finish = [&]() -> int {
        if (rastel::cli::interrupted) return kInterrupted;
        return failed() ? kTransferFailed : kDone;
    };

    if (command == "probe") {
        if (!o.quiet) {
            const std::string address = "0x" + rastel::ByteToHex(core.DevicePort());
            std::printf(o.json ? "{\"address\": \"%s\"}\n" : "%s\n", address.c_str());
        }
        return kDone;
    }
    if (command == "tune") {
        const double target = tuneLine ? s.Channels[tuneLine].Freq : *tuneMHz;
        core.AssumeTuned(from ? *from : target, from ? *from : -1.0);
        if (tuneLine) {
            core.PickChannel(tuneLine);
        } else {
            core.TuneAcrossBands(target);
        }
        PrintTuned(o, s);
        return finish();
    }
    if (command == "step") {
        core.AssumeTuned(*from, *from);
        const std::string& b = args[0];
        if (b == "up") core.StepByTuningStep(+1);
        if (b == "down") core.StepByTuningStep(-1);
        if (b == "up2") core.StepBy(+2.0);
        if (b == "down2") core.StepBy(-2.0);
        PrintTuned(o, s);
        return finish();
    }
    if (command == "search") {
        core.AssumeTuned(*from, *from);
        if (args[0] == "up") {
            core.SearchUp();
        } else {
            core.SearchDown();
        }
        PrintTuned(o, s);
        return finish();
    }
    if (command == "status") {
        std::optional<std::uint8_t> shown;
        for (;;) {
            const std::uint8_t status = core.ReadStatus();
            if (!shown || *shown != status) {
                PrintStatus(o, status);
                shown = status;
            }
            if (!o.watch) return finish();
            for (int waited = 0; waited < o.intervalMs && !rastel::cli::interrupted; waited += 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, o.intervalMs - waited)));
            }
            if (rastel::cli::interrupted) return kInterrupted;
        }
    }
    if (command == "survey") {
        rastel::BandSurvey survey(core);
        rastel::BandSurvey::Result result;
        {
            ProgressBar progress;
            result = survey.Run(surveyBand, &progress);
        }
        const std::string text =
            format ? rastel::WriteSurvey(*format, result.stations) : rastel::SurveyLines(result.stations);
        if (o.output) {
            if (!WriteFile(*o.output, text)) {
                std::fprintf(stderr, "rastelctl: cannot write %s: %s\n", o.output->c_str(), std::strerror(errno));
                return kTransferFailed;
            }
        } else if (!o.quiet) {
            std::fputs(text.c_str(), stdout);
        }
        if (!o.quiet && o.output) std::fprintf(stderr, "rastelctl: %zu stations written to %s\n", result.stations.size(), o.output->c_str());
        return finish();
    }
    // serve: the remote control without a window, until Ctrl-C.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    view.SetEventLoop(true);
    core.StartUp();  // band 2 and 170 MHz, as the window's start-up, so f answers as there
    rastel::cli::CliRemote target(core, dialogs);
    rastel::RemoteServer server(target, *serveSettings, RASTEL_VERSION);
    if (!server.Listen()) return kNoTuner;
    QTimer watch;
    watch.callOnTimeout([] {
        if (rastel::cli::interrupted) QCoreApplication::quit();
    });
    watch.start(100);
    QCoreApplication::exec();
    return rastel::cli::interrupted ? kInterrupted : kDone;
}
