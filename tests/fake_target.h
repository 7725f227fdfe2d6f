/*
 * FakeTarget answers for a RemoteTarget: each command appends a few words to calls and returns the
 * one outcome field, so a test can make every command fail by setting outcome and then read calls
 * for the order of requests. The constructor builds the channel table and sets band 2, 175.25 MHz,
 * status 0x42 and the line named "E5 - 175.25" as shown. The radio commands keep their own state
 * and change it only when the recorded outcome is Done, so a failing outcome leaves the radio as
 * it was.
 */
#pragma once
// A remote target that records what the protocol asks of it, for the
// protocol's tests and for the same answers under every locale.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "remote/remote_target.h"
#include "tuning/channel_table.h"

namespace rastel::testing {

// Records what the protocol asks of the window, in a few words per call.
class FakeTarget : public RemoteTarget {
public:
    using Outcome = RemoteTarget::Outcome;
    FakeTarget() {
        BuildChannelTable(state);
        state.Band = 2;
        state.LastFreq = 175.25;
        state.Status = 0x42;
        state.ShownChannel = Line("E5 - 175.25");
    }
    int Line(const std::string& name) const {
        for (int i = 1; i <= state.ChannelCount; ++i) {
            if (state.Channels[i].Name == name) return i;
        }
        return -1;
    }

    const TuningState& State() const override { return state; }
    Outcome TuneTo(double mhz) override {
        std::ostringstream s;
        // A call of 175.25 is recorded as "tune 175.25".
        s << "tune " << mhz;
        return Record(s.str());
    }
    Outcome PressBandButton(int band) override { return Record("band " + std::to_string(band)); }
    Outcome Step(StepButton b) override {
        const char* names[] = {"down2", "down", "up", "up2"};  // in StepButton's order
        return Record(std::string("step ") + names[static_cast<int>(b)]);
    }
    Outcome ChoosePrecision(int index) override { return Record("precision " + std::to_string(index)); }
    Outcome PickChannel(int line) override { return Record("channel " + state.Channels[line].Name); }
    // The call is recorded before duringSearch runs, so the hook sees "search up" or "search down"
    // already in calls and can act mid-search, such as calling Stop.
    Outcome Search(int direction) override {
        const Outcome o = Record(direction > 0 ? "search up" : "search down");
        if (duringSearch) duringSearch();
        return o;
    }
    void Stop() override { calls.push_back("stop"); }
    // Band 2 finds nothing; any other band finds E5 at 175.25 MHz and 21 at 471.5 MHz, 250 kHz
    // off. Survey is recorded either way.
    Outcome Survey(int band, std::vector<SurveyStation>& stations) override {
        stations.clear();
        if (band != 2) {
            stations.push_back(Found(175.25, "E5", 0));
            stations.push_back(Found(471.5, "21", 250));
        }
        return Record("survey " + std::to_string(band));
    }
    bool InputHeld() const override { return held; }
    // The radio, where radioBand is set: on and off, its tune, its signal.
    const RadioBand* RadioOffered() const override { return radioBand; }
    bool RadioOn() const override { return radioOn; }
    // Turning on without a radioBand gives Invalid and records nothing. A switch to the current
    // state gives Done and also records nothing, so calls hold only real changes.
    Outcome SwitchRadio(bool on) override {
        if (on && !radioBand) return Outcome::Invalid;
        if (on == radioOn) return Outcome::Done;
        const Outcome o = Record(on ? "radio on" : "radio off");
        if (o == Outcome::Done) radioOn = on;
        return o;
    }
    std::optional<double> TunedRadio() const override { return radioMhz; }
    Outcome TuneRadio(double mhz) override {
        std::ostringstream s;
        s << "radio tune " << mhz;
        const Outcome o = Record(s.str());
        if (o == Outcome::Done) radioMhz = mhz;
        return o;
    }
    std::optional<RadioSignal> ReadRadioSignal() override { return radioSignal; }

    TuningState state;
    std::vector<std::string> calls;
    Outcome outcome = Outcome::Done;
    std::function<void()> duringSearch;
    bool held = false;
    const RadioBand* radioBand = nullptr;
    bool radioOn = false;
    std::optional<double> radioMhz;
    std::optional<RadioSignal> radioSignal = RadioSignal{70, true, std::nullopt};  // nothing: the read fails

private:
    // Every station found here is locked with an AFC level of 2.
    static SurveyStation Found(double mhz, const char* channel, int offsetKhz) {
        SurveyStation s;
        s.mhz = mhz;
        s.channel = channel;
        s.offsetKhz = offsetKhz;
        s.locked = true;
        s.afcLevel = 2;
        return s;
    }
    Outcome Record(std::string call) {
        calls.push_back(std::move(call));
        return outcome;
    }
};

}  // namespace rastel::testing
