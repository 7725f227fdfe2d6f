// Opening the station for a command, and the output every command shares.
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "common/format_freq.h"
#include "tuner/tuner.h"
#include "tuning/channel_table.h"

namespace rastel::cli {

// Opens the station for an ordinary command: its settings come from LoadedSettings for this
// invocation, and no listen address is asked for or checked.
std::unique_ptr<Opened> Opened::Open(const Invocation& in, int& exitCode) { return OpenStation(in, false, std::nullopt, exitCode); }

std::unique_ptr<Opened> Opened::OpenToServe(const Invocation& in, const std::optional<std::string>& listen, int& exitCode) {
    return OpenStation(in, true, listen, exitCode);
}

// Builds the station step by step and stops at the first step that fails, returning null with
// exitCode set. The order matters: settings are checked before any Station exists, the bus is
// opened before a tuner is looked for, and Ctrl-C is only caught once a tuner has answered.
std::unique_ptr<Opened> Opened::OpenStation(const Invocation& in, bool serving, const std::optional<std::string>& listen,
                                            int& exitCode) {
    // Declared here so that the reference below can bind to it when serving. Otherwise the result
    // of LoadedSettings is used and this stays unused.
    SettingsLoad served;
    if (serving) {
        SettingsRequest request;
        request.configPath = in.config;
        request.driver = in.driver;
        request.tuner = in.tuner;
        request.listen = listen;
        request.defaultListen = "127.0.0.1:4532";
        served = LoadStationSettings(request);
    }
    const SettingsLoad& load = serving ? served : LoadedSettings(in);
    if (!load.settings) {
        Say(Severity::Error, load.error);
        exitCode = kNoTuner;
        return nullptr;
    }
    // Serving needs a remote endpoint from the settings. When they give none and no reason, the
    // message points to --listen.
    if (serving && !load.settings->remote) {
        exitCode = Usage(load.settings->remoteError.empty() ? "serve needs --listen HOST:PORT" : load.settings->remoteError);
        return nullptr;
    }

    // A kernel type tunes as the kernel does: 62.5 kHz steps, and no fast
    // tuning or PLL switch in its message.
    if (const TunerType* type = load.settings->tuner.type) {
        const std::string tuner = "the tuner, " + std::string(type->Name) + " (kernel type " + std::to_string(type->Number) + "),";
        // Anything but kDefaultPrecision is refused for a kernel type, which leaves 62.5 kHz as
        // the only step it accepts.
        if (in.precision != kDefaultPrecision) {
            exitCode = Usage(tuner + " tunes in 62.5 kHz steps only; --precision 50 and 31.25 are the FI1216 module's");
            return nullptr;
        }
        if (in.fast || in.pllOff) {
            // With both --fast and --pll-off given, only fast tuning is named in the message.
            exitCode = Usage(tuner + " has no " + (in.fast ? "fast tuning" : "PLL switch") + "; --fast and --pll-off are the FI1216 module's");
            return nullptr;
        }
    }

    auto opened = std::make_unique<Opened>();
    // The station is built on members of the same Opened: its dialogs_ here, then view_ and face_
    // through Attach. The caller therefore gets the station together with everything it was given.
    opened->station_ = std::make_unique<Station>(opened->dialogs_, *load.settings);
    Station& station = *opened->station_;
    station.Attach(&opened->view_, &opened->face_);
    if (!station.OpenBus()) {
        Say(Severity::Error, "cannot use the bus driver " + station.Settings().driver + "; set I2C= in ativideo.ini or give --driver");
        exitCode = kNoTuner;
        return nullptr;
    }
    if (!station.FindTuner()) {
        Say(Severity::Error, "no tuner answered at " + Station::ProbeAddresses() + "; is the card's bus the configured one?");
        exitCode = kNoTuner;
        return nullptr;
    }
    // No one closes a box here: a search or survey ends at failing transfers.
    station.EndWorkOnFailures(true);
    // The lambda holds the station by reference. This works because the station is owned by the
    // Opened that is returned, so an interrupt becomes a close request on that station.
    opened->view_.OnInterrupt([&station] { station.RequestClose(); });
    CatchInterrupts();
    // The command line's precision, fast and PLL choices are applied only after the tuner was
    // found, and before the channel table is loaded.
    station.AssumeSettings(in.precision, in.fast, in.pllOff);
    station.LoadChannelTable();
    return opened;
}

// Without --from, mhz stays empty and the result is true. A value that does not parse, or lies
// outside the tuner's range, fails with why naming that range.
bool ReadFrom(const Invocation& in, const GivenOptions& given, std::optional<double>& mhz, std::string& why) {
    const std::optional<std::string> from = given.Value("from");
    if (!from) return true;
    mhz = Number(*from);
    if (!mhz || !InTunerRange(in, *mhz)) return why = "--from takes a frequency of " + TunerRangeText(in) + ", not " + *from, false;
    return true;
}

// An interrupt wins over everything else. After that, a single failed transfer gives
// kTransferFailed even if the command otherwise finished.
int Opened::Finish() const {
    if (interrupted) return InterruptedExit();
    return station_->FailedTransfers() > 0 ? kTransferFailed : kDone;
}

namespace {
// Once this is set, Print writes nothing more, so no line goes out after one was lost. If errno is
// 0, EIO is used, so a failure never leaves it at 0.
int firstOutputError = 0;  // errno of the first write to standard output that failed
}  // namespace

// Line by line, flushed, so that status --watch is seen as it comes and a
// pipe that is closed or a full disk is found at the line it hit.
void Print(std::string_view text) {
    if (firstOutputError) return;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        firstOutputError = errno ? errno : EIO;
    }
}

bool OutputWritten(std::string& why) {
    // One last flush catches bytes that are still buffered. If an earlier error was already
    // recorded, that error is the one reported.
    if (!firstOutputError && std::fflush(stdout) != 0) firstOutputError = errno ? errno : EIO;
    if (!firstOutputError) return true;
    why = std::string("cannot write to standard output: ") + std::strerror(firstOutputError);
    return false;
}

// The MHz value is printed with FormatFreq and read back with from_chars, which ignores the
// locale. The JSON number therefore has the same digits as the text output. If the text does not
// parse, the value stays 0.
double JsonMHz(double mhz) {
    const std::string text = FormatFreq(mhz);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

void PrintJson(const QJsonObject& object) {
    // Compact JSON with a newline added, so each object fills exactly one line of output.
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact).append('\n');
    Print(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

void PrintTuned(const Invocation& in, const TuningState& s) {
    if (in.quiet) return;
    const int line = s.ShownChannel;
    // Only a ShownChannel from 1 to ChannelCount gives a channel name. A value of 0, or one out of
    // range, leaves the name empty: printed as "-" in text and as "" in JSON.
    const std::string channel = line > 0 && line <= s.ChannelCount ? std::string(ChannelName(s.Channels[line].Name)) : "";
    const bool locked = IsLocked(s.Status);
    const int afc = AfcLevel(s.Status);
    if (in.json) {
        PrintJson(QJsonObject{
            {"frequency_mhz", JsonMHz(s.LastFreq)},
            {"frequency_hz", static_cast<qint64>(std::llround(s.LastFreq * 1e6))},
            {"band", s.Band},
            {"channel", QString::fromStdString(channel)},
            {"lock", locked},
            {"afc", afc},
            {"status", s.Status},
        });
    } else {
        // The frequency_hz member above is LastFreq in MHz times 1e6, rounded; for example 503.25
        // gives 503250000.
        Print("frequency: " + FormatFreq(s.LastFreq) + " MHz\nchannel: " + (channel.empty() ? "-" : channel) +
             "\nlock: " + (locked ? "yes" : "no") + "\nafc: " + std::to_string(afc) + "\n");
    }
}

// The decoder lines appear only when decoder.known is set, and the aspect line only when
// aspect.known is set.
std::string PictureLines(const PictureShot& shot, const PictureAspect& aspect) {
    std::string text = "picture: " + std::string(PictureClassName(shot.quality.kind)) +
                       "\nchroma: " + FormatFixed(shot.quality.chroma, 3) + "\nnoise: " + FormatFixed(shot.quality.noise, 3) + "\n";
    if (shot.decoder.known) {
        const auto yes = [](bool b) { return b ? "yes" : "no"; };
        text += std::string("signal: ") + yes(shot.decoder.signal) + "\nhorizontal lock: " + yes(shot.decoder.horizontalLock) +
                "\ncolour: " + yes(shot.decoder.colour) + "\n";
    }
    if (aspect.known) text += "aspect: " + aspect.Name() + "\n";
    return text;
}

void AddPicture(QJsonObject& object, const PictureShot& shot, const PictureAspect& aspect) {
    // The picture room's members, as the survey's JSON has them: the same
    // digits under any locale, whichever file or command writes them.
    const std::string members = "{" + PictureJsonMembers(shot.quality) + "}";
    // The members are parsed and copied in one by one, so any key the object already had under the
    // same name is overwritten.
    const QJsonObject picture = QJsonDocument::fromJson(QByteArray::fromStdString(members)).object();
    for (auto it = picture.begin(); it != picture.end(); ++it) object[it.key()] = it.value();
    // The decoder key is always present, as null when unknown. Aspect, by contrast, is left out
    // entirely when it is not known.
    if (shot.decoder.known) {
        object["decoder"] = QJsonObject{{"signal", shot.decoder.signal},
                                        {"horizontal_lock", shot.decoder.horizontalLock},
                                        {"colour", shot.decoder.colour}};
    } else {
        object["decoder"] = QJsonValue::Null;
    }
    if (aspect.known) object["aspect"] = QString::fromStdString(aspect.Name());
}

}  // namespace rastel::cli
