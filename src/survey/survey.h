#pragma once
#include <chrono>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/frame.h"
#include "picture/quality.h"
#include "tuning/tuning_core.h"

namespace rastel {

// A transmitter the survey settled on.
struct SurveyStation {
    double mhz = 0;            // where the search settled, a tuning step's multiple
    std::uint8_t status = 0;   // the status byte there, after the AFC correction
    bool locked = false;
    int afcLevel = 0;          // 4 - ADC: 2 is the AFC window's centre
    std::string channel;       // the channel table's nearest entry: "E5"
    int offsetKhz = 0;         // from that channel's picture carrier

    // Its picture, where a picture device was there: the class and figures
    // of the frame the picture settled on, that frame made small, and the
    // frames that came from the tune until then.
    bool pictured = false;
    PictureQuality picture;
    RgbFrame thumbnail;
    int framesWaited = 0;   // from the tune to the frame filed
    int framesToShow = 0;   // from the tune to the first frame that showed the new tuning

    // What it carries, as the files write it: "mono", "stereo", "bilingual",
    // "sap", or "unknown" where the tuner does not say (television over I2C).
    std::string sound = "unknown";

    // The channel's name within 0.5 MHz of its carrier, else the frequency:
    // "471.50 MHz".
    std::string Name() const;
};

// One status read made during a survey.
struct SurveySample {
    double mhz;
    std::uint8_t status;
};

// What a survey found.
struct SurveyResult {
    std::vector<SurveyStation> stations;
    std::vector<SurveySample> samples;
    bool stopped = false;  // STOP or the closing window ended it
    // Failed transfers ended it where the core ends searches at them (the
    // terminal and the remote control; the window goes on through them).
    bool transferFailed = false;
    std::string error;        // an error ended it (a listener's, memory): what it said
    std::string pictureLost;  // why the pictures stopped coming; empty while they came
    bool needPicture = false;  // only stations with a picture were to be kept
    // The pictures were asked of every station and stopped coming: what the
    // survey kept is not what was asked for.
    bool PictureNeededButLost() const { return needPicture && !pictureLost.empty(); }
    // Every station as asked: not stopped, no failure, and no picture lost
    // that was needed.
    bool Whole() const { return !stopped && !transferFailed && error.empty() && !PictureNeededButLost(); }
};

// What the survey tells while it runs; the window draws it, a terminal prints it.
class SurveyListener {
public:
    virtual ~SurveyListener() = default;
    // Before the first step: all bands (0) or one.
    virtual void SurveyStarted(int /*band*/) {}
    // After the last, with the tuner back where it was.
    virtual void SurveyFinished(const SurveyResult& /*result*/) {}
    // The part of the range covered, 0..1, and a guess of the time left.
    virtual void SurveyProgress(double fraction, std::chrono::milliseconds left) = 0;
    virtual void SurveyStationFound(const SurveyStation& station, bool replacesLast) = 0;
    virtual void SurveySampled(const SurveySample& sample) = 0;
};

// Where the survey takes a station's picture (the station, while a picture
// device is there).
class SurveyPicture {
public:
    virtual ~SurveyPicture() = default;
    // With the tuner settled on the station: waits until its picture has
    // settled and files it into station. False when no picture came: with
    // lost empty when STOP or the closing window cut the wait short, else
    // with why the picture is gone (the device vanished, no frames come), and
    // then the survey asks for no more.
    virtual bool Take(SurveyStation& station, std::string& lost) = 0;
};

struct SurveyOptions {
    SurveyPicture* picture = nullptr;  // nothing: no pictures, and every carrier is a station
    bool needPicture = false;          // with pictures: a carrier with none is no station
    // What the station settled on carries, as SurveyStation::sound writes
    // it; nothing: unknown.
    std::function<std::string()> sound;
};

// Every transmitter of the tuner's range, or of one band: the station search,
// unchanged, run upward again and again from where the last one settled, from
// the bottom of the range to its top. Each search that ends with lock is a
// station. A search that reaches a band's top without one goes on at the
// next band's bottom. STOP, Esc and the close box end it as they end a
// search; what was found so far is kept.
class BandSurvey {
public:
    explicit BandSurvey(TuningCore& core) : core_(core) {}

    using Result = SurveyResult;
    // Sweeps band 0 (all three) or 1, 2 or 3. Returns when the survey ends;
    // the tuner is back where it was unless the window is closing.
    Result Sweep(int band, SurveyListener* listener = nullptr, SurveyOptions options = {});
    bool Running() const { return running_; }

private:
    void Run(int band, Result& result);
    bool Search(double high, Result& result);
    void CheckStart(double low, Result& result);
    void CentreFlatStretch(double high);
    void Record(Result& result);

    TuningCore& core_;
    SurveyListener* listener_ = nullptr;
    SurveyOptions options_;
    bool running_ = false;
    double lowest_ = 0, highest_ = 0;
    double topTuned_ = 0;  // the highest frequency tuned in the current search
    double covered_ = 0;   // the part of the range done so far
    std::chrono::steady_clock::time_point started_;
};

// What a status read says, as a height that reads at a glance: 0 without
// lock, 1 locked beyond the AFC window's scale, 2 off centre, 3 centred.
int SignalHeight(std::uint8_t status);

// The nearest channel of the table to mhz and the offset from its carrier.
void NearestChannel(const TuningState& state, double mhz, std::string& channel, int& offsetKhz);

}  // namespace rastel
