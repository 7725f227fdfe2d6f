#pragma once
// FM radio: the band, the tune on its 50 kHz raster, and the search that
// settles on a station. How the tuner is reached (its bytes over I2C, or a
// V4L2 radio node) is behind RadioTuner; what the user sees is the face's.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rastel {

// A broadcast band of FM radio. Every band is tuned on one raster of 50 kHz
// from its bottom: CCIR's own, and fine enough for OIRT's 30 kHz channels
// and Japan's 100 kHz ones to be found by their signal.
struct RadioBand {
    std::string_view Name;  // "CCIR", "OIRT", "Japan"
    double Low, High;       // MHz, both tuned
};
inline constexpr RadioBand kRadioBands[] = {
    {"CCIR", 87.5, 108},
    {"OIRT", 65.8, 74},
    {"Japan", 76, 95},
};
inline constexpr double kRadioStep = 0.05;
// "CCIR" (or "87.5-108"), "OIRT" ("65.8-74"), "Japan" ("76-95"), without case.
std::optional<RadioBand> RadioBandNamed(std::string_view text);

// What the tuner says of the station it is on.
struct RadioSignal {
    int Percent = 0;      // signal strength, 0..100
    bool Stereo = false;  // the pilot tone is heard
    // How far off the station's centre the tuner is, kHz, positive when the
    // tuner is above it; nothing where the tuner reports no AFC (the simple
    // PLL tuners over I2C).
    std::optional<double> AfcKHz;
};

// How the radio reaches the tuner.
class RadioTuner {
public:
    virtual ~RadioTuner() = default;
    // Tunes to mhz (on the band's raster already). False with why, naming
    // the device or the address at fault.
    virtual bool Tune(double mhz, std::string& why) = 0;
    // The signal where it was last tuned; nothing with why when the read failed.
    virtual std::optional<RadioSignal> Read(std::string& why) = 0;
};

// A station the search or the survey found: its centre and what was heard there.
struct RadioStation {
    double Mhz = 0;
    RadioSignal Signal;
};

// The search's verdict on a step's signal: enough to be a station.
inline constexpr int kRadioStationPercent = 40;

class RadioCore {
public:
    RadioCore(RadioTuner& tuner, RadioBand band) : tuner_(tuner), band_(band) {}

    const RadioBand& Band() const { return band_; }
    // The frequency last tuned; nothing before the first tune.
    std::optional<double> Frequency() const { return tuned_; }
    // An earlier process left the tuner here (rastelctl's --from).
    void AssumeTuned(double mhz) { tuned_ = OnRaster(mhz); }

    // mhz on the band's raster: the nearest 50 kHz step from its bottom.
    double OnRaster(double mhz) const;
    bool InBand(double mhz) const;
    // Tunes to mhz, on the raster. False with why: outside the band (the
    // band named), or the tuner's own failure.
    bool TuneTo(double mhz, std::string& why);
    // steps of 50 kHz from where it stands, held at the band's ends.
    bool Step(int steps, std::string& why);
    std::optional<RadioSignal> Read(std::string& why) { return tuner_.Read(why); }

    enum class SearchEnd { Found, BandEnd, Stopped, Failed };
    struct SearchResult {
        SearchEnd End = SearchEnd::BandEnd;
        RadioStation Station;  // where it settled, when Found
        std::string Why;       // when Failed
    };
    // From where it stands, up or down to the next station, tuned to its
    // centre: the frequency where the AFC crosses zero within the station's
    // signal where the tuner reports one, else the middle of the signal's
    // peak at half its height. The station the search starts on is left
    // first; one whose peak runs off the band's end is not taken. keepGoing
    // is asked before each step (the face's events, STOP); false ends the
    // search where it is. At the band's end: BandEnd, tuned back to where it
    // started.
    SearchResult Search(bool up, const std::function<bool()>& keepGoing);
    // Every station of the band, lowest first, each by Search from the
    // band's bottom; found is told of each as it is found. Ends early like a
    // search; the stations found so far are kept.
    SearchResult Survey(std::vector<RadioStation>& stations, const std::function<bool()>& keepGoing,
                        const std::function<void(const RadioStation&)>& found = {});

private:
    struct Sample {
        double Mhz;
        RadioSignal Signal;
    };
    bool Station(const RadioSignal& s) const { return s.Percent >= kRadioStationPercent; }
    SearchResult Seek(bool up, bool leaving, std::vector<Sample> peak, const std::function<bool()>& keepGoing);
    // Tunes and reads one raster point.
    bool Probe(double mhz, Sample& sample, std::string& why);
    // The centre of a station from the samples of its peak, in order of
    // frequency; cut: the band's end cuts it.
    static const Sample& Centre(const std::vector<Sample>& peak, bool cut);

    RadioTuner& tuner_;
    RadioBand band_;
    std::optional<double> tuned_;
};

}  // namespace rastel
