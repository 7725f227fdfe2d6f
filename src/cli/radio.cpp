// --radio on tune, step, search, status and survey: what they share.
// Qt's JSON first: cli.h names QJsonObject without its header.
#include <QJsonObject>
#include <QJsonValue>
#include <cctype>
#include <cmath>

#include "cli/radio.h"

#include "common/format_freq.h"
#include "survey/radio_lists.h"

namespace rastel::cli {

namespace {

// Both band edges count as inside the band.
bool InBand(const RadioBand& band, double mhz) { return mhz >= band.Low && mhz <= band.High; }

}  // namespace

const RadioBand& RadioBandOf(const Invocation& in) {
    const SettingsLoad& load = LoadedSettings(in);
    // If the settings cannot be loaded, the first entry of kRadioBands is used, so callers always
    // get a band.
    return load.settings ? load.settings->radio.band : kRadioBands[0];
}

std::string RadioBandText(const Invocation& in) {
    const RadioBand& band = RadioBandOf(in);
    return std::string(band.Name) + ", " + FormatFreq(band.Low) + " to " + FormatFreq(band.High) + " MHz";
}

// mhz is written only on success. A word that does not parse gets a hint when swapping commas for
// points would make it parse, for example "95,0" gets "(95.0)". An in-band word is accepted. A
// value that is out of band but would land in band after dividing by 1e6 is reported as Hz, for
// example 95000000 as 95 MHz.
bool ReadRadioMhz(const Invocation& in, const std::string& word, const std::string& what, double& mhz, std::string& why) {
    const RadioBand& band = RadioBandOf(in);
    const std::optional<double> read = Megahertz(word);
    if (!read) {
        std::string pointed = word;
        for (char& c : pointed) c = c == ',' ? '.' : c;
        if (pointed != word && Megahertz(pointed)) return why = word + ": write the decimal point as a point (" + pointed + ")", false;
        return why = what + " takes a frequency in MHz on the radio's band, " + RadioBandText(in) + ", not " + word, false;
    }
    if (!InBand(band, *read)) {
        if (InBand(band, *read / 1e6)) return why = word + " looks like Hz: " + what + " takes MHz (" + FormatFreq(*read / 1e6) + ")", false;
        return why = word + " MHz is outside the radio's band, " + RadioBandText(in) + " ([Radio] Band= chooses it)", false;
    }
    mhz = *read;
    return true;
}

// A failed read leaves mhz as it was, because the value is read into a local first.
bool ReadRadioFrom(const Invocation& in, const GivenOptions& given, std::optional<double>& mhz, std::string& why) {
    const std::optional<std::string> from = given.Value("from");
    if (!from) return true;
    double read = 0;
    if (!ReadRadioMhz(in, *from, "--from", read, why)) return false;
    mhz = read;
    return true;
}

// Without --rds-wait, wait is untouched, so the caller's default (such as kDefaultRdsWait) stands.
// Seconds from 0 to 600 are rounded to milliseconds: 1.5 gives 1500 ms.
bool ReadRdsWait(const GivenOptions& given, std::chrono::milliseconds& wait, std::string& why) {
    const std::optional<std::string> text = given.Value("rds-wait");
    if (!text) return true;
    const std::optional<double> seconds = Number(*text);
    if (!seconds || *seconds < 0 || *seconds > 600) return why = "--rds-wait takes 0 to 600 seconds, not " + *text, false;
    wait = std::chrono::milliseconds(std::llround(*seconds * 1000));
    return true;
}

// Checks names in the order given and refuses the first one present. A one-letter name is written
// with a single dash, any longer name with two.
bool NoTelevisionOptions(const Invocation& in, const GivenOptions& given, std::initializer_list<std::string_view> names,
                         std::string& why) {
    for (const std::string_view name : names) {
        if (!given.Has(name)) continue;
        why = (name.size() == 1 ? "-" : "--") + std::string(name) + " is television's: " + std::string(in.command->name) +
              " --radio does without it";
        return false;
    }
    return true;
}

bool RdsWaitNeedsRadio(const GivenOptions& given, std::string& why) {
    if (!given.Has("rds-wait")) return true;
    why = "--rds-wait goes with --radio: television has no RDS";
    return false;
}

// The frequency from --from is assumed before the radio is opened, so the station starts from it.
// If the radio does not open, the Opened is dropped and the exit code is kNoTuner.
std::unique_ptr<Opened> OpenRadio(const Invocation& in, std::optional<double> fromMHz, int& exitCode) {
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return nullptr;
    Station& station = opened->station();
    if (fromMHz) station.AssumeRadioTuned(*fromMHz);
    if (!station.OpenRadio()) {
        exitCode = kNoTuner;
        return nullptr;
    }
    return opened;
}

// Under --quiet nothing is printed. In JSON, frequency, signal and stereo are always present, as
// null when unknown; the RDS keys appear only when rds is passed, and empty RDS fields become
// null. In text, unknown signal and empty RDS fields are left out.
void PrintRadio(const Invocation& in, Station& station, const std::optional<RadioSignal>& signal,
                const std::optional<RdsState>* rds) {
    if (in.quiet) return;
    const std::optional<double> mhz = station.RadioFrequency();
    if (in.json) {
        QJsonObject object;
        object["frequency_mhz"] = mhz ? QJsonValue(JsonMHz(*mhz)) : QJsonValue(QJsonValue::Null);
        object["frequency_hz"] = mhz ? QJsonValue(static_cast<qint64>(std::llround(*mhz * 1e6))) : QJsonValue(QJsonValue::Null);
        object["signal"] = signal ? QJsonValue(signal->Percent) : QJsonValue(QJsonValue::Null);
        object["stereo"] = signal ? QJsonValue(signal->Stereo) : QJsonValue(QJsonValue::Null);
        if (rds) {
            const auto member = [](const std::string& text) {
                return text.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromStdString(text));
            };
            object["ps"] = member(RdsName(*rds));
            object["radiotext"] = member(RdsText(*rds));
            object["pi"] = member(RdsPi(*rds));
        }
        PrintJson(object);
        return;
    }
    std::string text = "frequency: " + (mhz ? FormatFreq(*mhz) + " MHz" : std::string("-")) + "\n";
    if (signal) {
        text += "signal: " + std::to_string(signal->Percent) + " %\nstereo: " + (signal->Stereo ? "yes" : "no") + "\n";
    }
    if (rds) {
        if (const std::string name = RdsName(*rds); !name.empty()) text += "station: " + name + "\n";
        if (const std::string rt = RdsText(*rds); !rt.empty()) text += "text: " + rt + "\n";
        if (const std::string pi = RdsPi(*rds); !pi.empty()) text += "pi: " + pi + "\n";
    }
    Print(text);
}

int RadioFinish(const Opened& opened, RemoteTarget::Outcome outcome) {
    if (interrupted) return InterruptedExit();
    // Failed and TransferFailed both give kTransferFailed. Any other outcome defers to Finish,
    // which can still report failed transfers.
    if (outcome == RemoteTarget::Outcome::Failed || outcome == RemoteTarget::Outcome::TransferFailed) return kTransferFailed;
    return opened.Finish();
}

}  // namespace rastel::cli
