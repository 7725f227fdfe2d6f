#include "survey/survey.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "common/format_freq.h"
#include "tuner/tuner.h"
#include "tuning/channel_table.h"

namespace rastel {

namespace {
constexpr double kSameStationMHz = 1.0;  // closer than this to the one before: the same transmitter
constexpr int kMaxStartSteps = 16;       // up to 1 MHz to the centre from a band's bottom

int Distance(int level) { return std::abs(level - kAfcCentre); }
}  // namespace

std::string SurveyStation::Name() const {
    if (!channel.empty() && std::abs(offsetKhz) <= 500) return channel;
    return FormatFixed(mhz, 2) + " MHz";  // not printf: the C library's locale would write a decimal comma
}

int SignalHeight(std::uint8_t status) {
    if (!IsLocked(status)) return 0;
    const int level = AfcLevel(status);
    if (level < 0 || level > 4) return 1;
    return 3 - std::abs(level - kAfcCentre);
}

void NearestChannel(const TuningState& state, double mhz, std::string& channel, int& offsetKhz) {
    channel.clear();
    offsetKhz = 0;
    double best = 0;
    for (std::int32_t i = 1; i <= state.ChannelCount; ++i) {
        const double d = mhz - state.Channels[i].Freq;
        if (channel.empty() || std::fabs(d) < std::fabs(best)) {
            channel = ChannelName(state.Channels[i].Name);
            best = d;
        }
    }
    offsetKhz = static_cast<int>(std::lround(best * 1000));
}

BandSurvey::Result BandSurvey::Sweep(int band, SurveyListener* listener, SurveyOptions options) {
    Result result;
    if (running_ || band < 0 || band > 3) return result;
    running_ = true;
    listener_ = listener;
    options_ = options;
    result.needPicture = options.picture && options.needPicture;
    // Whatever ends the survey, an escaping error included, it is over: the
    // next one may run, and the core reports to no observer of ours.
    struct Over {
        BandSurvey& survey;
        ~Over() {
            survey.core_.ObserveStatus(nullptr);
            survey.listener_ = nullptr;
            survey.options_ = {};
            survey.running_ = false;
        }
    };
    try {
        const Over over{*this};
        Run(band, result);
    } catch (const std::exception& e) {
        result.error = e.what();
    } catch (...) {
        result.error = "unexpected error";
    }
    if (!result.error.empty()) {
        // The listener learns the survey is over (its progress, its buttons);
        // the caller learns why from the result.
        try {
            if (listener) listener->SurveyFinished(result);
        } catch (...) {
            // the error that ended the survey is what is reported
        }
    }
    return result;
}

void BandSurvey::Run(int band, Result& result) {
    started_ = std::chrono::steady_clock::now();
    covered_ = 0;
    const TuningState& s = core_.State();
    const double before = s.LastFreq;
    const int first = band == 0 ? 1 : band, last = band == 0 ? 3 : band;
    lowest_ = s.Bands[first - 1].Low;
    highest_ = s.Bands[last - 1].High;
    if (listener_) listener_->SurveyStarted(band);

    core_.ObserveStatus([this, &result](double mhz, std::uint8_t status) {
        result.samples.push_back({mhz, status});
        topTuned_ = std::max(topTuned_, mhz);
        if (!listener_) return;
        listener_->SurveySampled(result.samples.back());
        // Never back: an AFC correction may step below where the survey was.
        covered_ = std::max(covered_, std::clamp((mhz - lowest_) / (highest_ - lowest_), 0.0, 1.0));
        const double fraction = covered_;
        const auto spent = std::chrono::steady_clock::now() - started_;
        const auto left = fraction > 0.001 ? std::chrono::duration_cast<std::chrono::milliseconds>(spent * ((1 - fraction) / fraction))
                                           : std::chrono::milliseconds(0);
        listener_->SurveyProgress(fraction, left);
    });

    for (int b = first; b <= last && result.Whole(); ++b) {
        const BandLimits limits = s.Bands[b - 1];
        core_.TuneAcrossBands(limits.Low);
        CheckStart(limits.Low, result);
        while (result.Whole() && Search(limits.High, result)) {
        }
    }

    core_.ObserveStatus(nullptr);
    if (!s.CloseRequested && before >= s.Lowest() && before <= s.Highest()) core_.TuneAcrossBands(before);
    // A survey cut short covered only part of its range: its last progress stands.
    if (listener_ && result.Whole()) listener_->SurveyProgress(1.0, std::chrono::milliseconds(0));
    SurveyListener* const told = listener_;
    listener_ = nullptr;
    if (told) told->SurveyFinished(result);
}

// A station right at a band's bottom is where the search starts, so the
// search would pass it: with lock there, step up to the AFC window's centre.
void BandSurvey::CheckStart(double low, Result& result) {
    const TuningState& s = core_.State();
    if (!IsLocked(s.Status)) return;
    for (int i = 0; i < kMaxStartSteps && AfcLevel(s.Status) < kAfcCentre && IsLocked(s.Status); ++i) {
        core_.TuneTo(s.LastFreq + s.TuningStep);
    }
    if (IsLocked(s.Status) && s.LastFreq < low + kSameStationMHz) Record(result);
}

// One search up, and what it found. False when the band is done.
bool BandSurvey::Search(double high, Result& result) {
    const TuningState& s = core_.State();
    const double from = s.LastFreq;
    topTuned_ = from;
    core_.SearchUp();
    if (core_.LastSearchStopped() || s.CloseRequested) {
        result.stopped = true;
        return false;
    }
    if (core_.LastSearchFailed()) {
        result.transferFailed = true;
        return false;
    }
    // An AFC correction past the band's top settles on the next band's
    // station: that band's own searches find it.
    const bool pastTop = s.LastFreq >= high && high != s.Highest();
    if (IsLocked(s.Status) && s.LastFreq > from && !pastTop) {
        CentreFlatStretch(high);
        Record(result);
        return true;
    }
    if (pastTop) return false;
    // No new station: the search ran to the band's top (its AFC correction
    // may have pulled it back onto the last station), or it made no headway,
    // and then the next one starts a station's width further on.
    if (topTuned_ >= high - 1.5 * s.TuningStep || from + kSameStationMHz >= high) return false;
    core_.TuneAcrossBands(from + kSameStationMHz);
    return true;
}

// Where the AFC level stays the same across the locked stretch (a V4L2
// driver that reports lock and no slope around the carrier), the search
// stops at the stretch's first frequency: step on until lock or level
// changes and settle in the middle. With the FI1216's own AFC the level
// changes at the next step, and the station stays where the search put it.
void BandSurvey::CentreFlatStretch(double high) {
    const TuningState& s = core_.State();
    const double start = s.LastFreq, step = s.TuningStep;
    const std::uint8_t status = s.Status;
    double last = start;
    for (double f = start + step; f < high && !s.CloseRequested; f += step) {
        core_.TuneTo(f);
        if (!IsLocked(s.Status) || AfcLevel(s.Status) != AfcLevel(status)) break;
        last = f;
    }
    const double middle = start + std::round((last - start) / 2 / step) * step;
    core_.TuneTo(middle);
}

void BandSurvey::Record(Result& result) {
    const TuningState& s = core_.State();
    SurveyStation station;
    station.mhz = s.LastFreq;
    station.status = s.Status;
    station.locked = IsLocked(s.Status);
    station.afcLevel = AfcLevel(s.Status);
    NearestChannel(s, station.mhz, station.channel, station.offsetKhz);
    // Within the surveyed range only: an AFC correction may cross into the
    // next band, or below the band's bottom.
    const bool top = station.mhz == highest_ && highest_ == s.Highest();
    if (station.mhz < lowest_ || (station.mhz >= highest_ && !top)) return;
    const bool same = !result.stations.empty() && std::fabs(station.mhz - result.stations.back().mhz) < kSameStationMHz;
    if (same && Distance(station.afcLevel) >= Distance(result.stations.back().afcLevel)) return;
    // Its picture, once it is to be kept; with NeedPicture a carrier that
    // shows none is no station (and does not replace one that did), and
    // neither is one whose picture could not be had.
    if (options_.picture) {
        std::string lost;
        const bool pictured = options_.picture->Take(station, lost);
        if (!lost.empty()) {
            result.pictureLost = lost;
            options_.picture = nullptr;  // the rest without, rather than a wait at each
        }
        if (options_.needPicture && (!pictured || station.picture.kind == PictureClass::NoPicture)) return;
    }
    if (options_.sound) station.sound = options_.sound();
    if (same) {
        result.stations.back() = station;
        if (listener_) listener_->SurveyStationFound(station, true);
        return;
    }
    result.stations.push_back(station);
    if (listener_) listener_->SurveyStationFound(station, false);
}

}  // namespace rastel
