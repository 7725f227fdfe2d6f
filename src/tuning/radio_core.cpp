#include "tuning/radio_core.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "common/format_freq.h"

namespace rastel {

namespace {

// The raster in whole kHz, so that a thousand steps add up to what one
// multiplication gives.
constexpr long kStepKHz = 50;
long KHz(double mhz) { return std::lround(mhz * 1000); }
double Mhz(long khz) { return static_cast<double>(khz) / 1000; }

std::string Folded(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string BandText(const RadioBand& band) {
    return std::string(band.Name) + " band, " + FormatFreq(band.Low) + " to " + FormatFreq(band.High) + " MHz";
}

}  // namespace

std::optional<RadioBand> RadioBandNamed(std::string_view text) {
    const std::string want = Folded(text);
    for (const RadioBand& band : kRadioBands) {
        if (want == Folded(band.Name) || want == FormatFreq(band.Low) + "-" + FormatFreq(band.High)) return band;
    }
    return std::nullopt;
}

double RadioCore::OnRaster(double mhz) const {
    const long low = KHz(band_.Low);
    const long steps = std::lround((mhz * 1000 - static_cast<double>(low)) / kStepKHz);
    return Mhz(low + steps * kStepKHz);
}

bool RadioCore::InBand(double mhz) const {
    const long khz = KHz(OnRaster(mhz));
    return std::isfinite(mhz) && khz >= KHz(band_.Low) && khz <= KHz(band_.High);
}

bool RadioCore::TuneTo(double mhz, std::string& why) {
    if (!InBand(mhz)) {
        why = FormatFreq(mhz) + " MHz is outside the " + BandText(band_);
        return false;
    }
    const double on = OnRaster(mhz);
    if (!tuner_.Tune(on, why)) return false;
    tuned_ = on;
    return true;
}

bool RadioCore::Step(int steps, std::string& why) {
    const long from = KHz(tuned_.value_or(band_.Low));
    const long to = std::clamp(from + steps * kStepKHz, KHz(band_.Low), KHz(band_.High));
    return TuneTo(Mhz(to), why);
}

bool RadioCore::Probe(double mhz, Sample& sample, std::string& why) {
    if (!tuner_.Tune(mhz, why)) return false;
    tuned_ = mhz;
    const std::optional<RadioSignal> signal = tuner_.Read(why);
    if (!signal) return false;
    sample = {mhz, *signal};
    return true;
}

const RadioCore::Sample& RadioCore::Centre(const std::vector<Sample>& peak, bool cut) {
    // Where the tuner reports its AFC, the station's centre is where the
    // AFC is nearest zero: the signal's peak may be flat or lopsided.
    const Sample* best = nullptr;
    for (const Sample& s : peak) {
        if (!s.Signal.AfcKHz) continue;
        if (!best || std::abs(*s.Signal.AfcKHz) < std::abs(*best->Signal.AfcKHz) ||
            (std::abs(*s.Signal.AfcKHz) == std::abs(*best->Signal.AfcKHz) && s.Signal.Percent > best->Signal.Percent)) {
            best = &s;
        }
    }
    if (best) return *best;
    // Else the middle of the peak at half its height, as a scanner finds
    // it: the strongest step alone may sit on a shoulder of a flat top.
    std::size_t top = 0;
    for (std::size_t i = 1; i < peak.size(); ++i) {
        if (peak[i].Signal.Percent > peak[top].Signal.Percent) top = i;
    }
    // Where the band's end cuts the peak, its half beyond is not heard: the
    // strongest step is the best guess.
    if (cut) return peak[top];
    const int height = peak[top].Signal.Percent;
    std::size_t first = top, last = top;
    while (first > 0 && 2 * peak[first - 1].Signal.Percent >= height) --first;
    while (last + 1 < peak.size() && 2 * peak[last + 1].Signal.Percent >= height) ++last;
    const std::size_t lower = (first + last) / 2, upper = (first + last + 1) / 2;
    return peak[upper].Signal.Percent > peak[lower].Signal.Percent ? peak[upper] : peak[lower];
}

RadioCore::SearchResult RadioCore::Search(bool up, const std::function<bool()>& keepGoing) {
    std::string why;
    std::optional<RadioSignal> here;
    if (tuned_) {
        here = tuner_.Read(why);
        if (!here) return {SearchEnd::Failed, {}, why};
    }
    // Off the station it starts on, so that a search from a station finds
    // the next one and never the same one again.
    return Seek(up, here && Station(*here), {}, keepGoing);
}

RadioCore::SearchResult RadioCore::Seek(bool up, bool leaving, std::vector<Sample> peak,
                                        const std::function<bool()>& keepGoing) {
    SearchResult result;
    const long low = KHz(band_.Low), high = KHz(band_.High);
    const long start = KHz(tuned_.value_or(band_.Low));
    const long step = up ? kStepKHz : -kStepKHz;
    auto fail = [&](std::string why) {
        result.End = SearchEnd::Failed;
        result.Why = std::move(why);
        return result;
    };
    std::string why;
    for (long at = start + step; at >= low && at <= high; at += step) {
        if (keepGoing && !keepGoing()) {
            result.End = SearchEnd::Stopped;
            return result;
        }
        Sample sample;
        if (!Probe(Mhz(at), sample, why)) return fail(why);
        if (leaving) {
            leaving = Station(sample.Signal);
        } else if (Station(sample.Signal)) {
            peak.push_back(sample);
        } else if (!peak.empty()) {
            break;
        }
    }
    if (peak.empty()) {
        // Back where it started: the band's end is no station.
        if (!tuner_.Tune(Mhz(start), why)) return fail(why);
        tuned_ = Mhz(start);
        result.End = SearchEnd::BandEnd;
        return result;
    }
    // A peak that the band's end cuts is taken too: a station on the band's
    // last step is one.
    const bool cut = KHz(peak.front().Mhz) == low || KHz(peak.front().Mhz) == high ||
                     KHz(peak.back().Mhz) == low || KHz(peak.back().Mhz) == high;
    if (!up) std::reverse(peak.begin(), peak.end());
    const Sample centre = Centre(peak, cut);
    Sample settled;
    if (!Probe(centre.Mhz, settled, why)) return fail(why);
    result.End = SearchEnd::Found;
    result.Station = {settled.Mhz, settled.Signal};
    return result;
}

RadioCore::SearchResult RadioCore::Survey(std::vector<RadioStation>& stations, const std::function<bool()>& keepGoing,
                                          const std::function<void(const RadioStation&)>& found) {
    std::string why;
    SearchResult result;
    Sample bottom;
    if (!Probe(band_.Low, bottom, why)) {
        result.End = SearchEnd::Failed;
        result.Why = why;
        return result;
    }
    // A station on the band's first step is the survey's first.
    std::vector<Sample> first;
    if (Station(bottom.Signal)) first.push_back(bottom);
    for (bool atBottom = true;; atBottom = false) {
        result = atBottom ? Seek(true, false, std::move(first), keepGoing) : Search(true, keepGoing);
        if (result.End != SearchEnd::Found) break;
        stations.push_back(result.Station);
        if (found) found(result.Station);
    }
    if (result.End == SearchEnd::BandEnd) result.End = SearchEnd::Found;
    return result;
}

}  // namespace rastel
