#pragma once
// The station's own parts that more than one of its files use.
#include <span>
#include <string>
#include <vector>

#include "bus/bus.h"
#include "station/station.h"
#include "tuning/view.h"

namespace rastel {

// The core is made with the station, before any face is attached: it shows
// through this, which passes everything on to the face's view once there is one.
class Station::RelayView final : public TuningView {
public:
    TuningView* to = nullptr;
    void ShowFrequency(const std::string& text) override { if (to) to->ShowFrequency(text); }
    void ShowBandLimits(const std::string& low, const std::string& high) override {
        if (to) to->ShowBandLimits(low, high);
    }
    void ShowBandButtons(const std::array<BandButtonText, 3>& buttons) override {
        if (to) to->ShowBandButtons(buttons);
    }
    void ShowFrequencyBar(int value) override { if (to) to->ShowFrequencyBar(value); }
    void ShowScrollPosition(int position) override { if (to) to->ShowScrollPosition(position); }
    void ShowChannelList(const std::vector<std::string>& lines) override { if (to) to->ShowChannelList(lines); }
    void ShowChannel(int line) override { if (to) to->ShowChannel(line); }
    void ShowBand(int band) override { if (to) to->ShowBand(band); }
    void ShowPrecision(int index) override { if (to) to->ShowPrecision(index); }
    void ShowAfcNeedle(int value) override { if (to) to->ShowAfcNeedle(value); }
    void ShowAfcColor(AfcColor color) override { if (to) to->ShowAfcColor(color); }
    void EnableStop(bool enabled) override { if (to) to->EnableStop(enabled); }
    void EnableStepping(bool enabled) override { if (to) to->EnableStepping(enabled); }
    void LetEventsRun() override { if (to) to->LetEventsRun(); }
    void WaitForEvents(std::chrono::milliseconds atMost) override { if (to) to->WaitForEvents(atMost); }
};

// The core's bus: each transfer goes to the station's bus as it is, and
// while a picture is open the station then notes where the tuner stands, so
// a simulated picture follows every message that reached it.
class Station::NotingBus final : public Bus {
public:
    NotingBus(Bus& to, Station& station) : to_(to), s_(station) {}
    bool I2CWrite(std::uint8_t address, std::span<const std::uint8_t> data) override {
        const bool failed = to_.I2CWrite(address, data);
        s_.soundRetuned_ = true;  // the listener's mode goes to the next station at the next look at its sound
        if (s_.PictureOpen()) s_.NoteTuning();
        return failed;
    }
    bool I2CWriteRead(std::uint8_t address, std::span<const std::uint8_t> data, std::uint8_t* buffer,
                      std::uint16_t count) override {
        const bool failed = to_.I2CWriteRead(address, data, buffer, count);
        if (s_.PictureOpen()) s_.NoteTuning();
        return failed;
    }

private:
    Bus& to_;
    Station& s_;
};

// A piece of work that lasts (a search, a survey, a remote command), marked
// for the face from its start to its end, however it ends.
class Station::Work {
public:
    Work(Station& station, StationFace::Work work) : face_(station.face_), work_(work) {
        if (face_) face_->WorkBegins(work_);
    }
    ~Work() {
        try {
            if (face_) face_->WorkEnds(work_);
        } catch (...) {
            // the face's own trouble; the work is over all the same
        }
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

private:
    StationFace* face_;
    StationFace::Work work_;
};

}  // namespace rastel
