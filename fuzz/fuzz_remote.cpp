// Arbitrary client bytes through the remote-control protocol, in pieces of
// arbitrary size, plain and extended forms and several commands a line: never
// a crash, never a tune outside the tuner's range, and nothing acts while a
// message box is open.
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"
#include "remote/rigctl_session.h"
#include "tuning/channel_table.h"

namespace {

class CheckingTarget : public rastel::RemoteTarget {
public:
    CheckingTarget() {
        rastel::BuildChannelTable(state_);
        state_.Band = 2;
        state_.LastFreq = 170;
    }
    const rastel::TuningState& State() const override { return state_; }
    Outcome TuneTo(double mhz) override {
        if (held) Acted();
        if (!(mhz >= rastel::kTunerLowest && mhz <= rastel::kTunerHighest)) {
            std::fprintf(stderr, "tune outside the range: %.17g MHz\n", mhz);
            std::abort();
        }
        state_.LastFreq = mhz;
        return Outcome::Done;
    }
    Outcome PressBandButton(int band) override { return Check(band >= 1 && band <= 3); }
    Outcome Step(StepButton) override { return Check(true); }
    Outcome ChoosePrecision(int index) override { return Check(index >= 0 && index <= 2); }
    Outcome PickChannel(int line) override { return Check(line >= 1 && line <= state_.ChannelCount); }
    Outcome Search(int) override { return Check(true); }
    void Stop() override { Check(true); }
    bool InputHeld() const override { return held; }
    bool held = false;

private:
    Outcome Check(bool valid) const {
        if (held) Acted();
        return valid ? Outcome::Done : Fail();
    }
    static void Acted() {
        std::fprintf(stderr, "a set acted while a message box was open\n");
        std::abort();
    }
    static Outcome Fail() {
        std::fprintf(stderr, "a control was given a value it does not have\n");
        std::abort();
    }
    rastel::TuningState state_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rastel::fuzz::Input in(data, size);
    CheckingTarget target;
    rastel::RigctlSession session(target, "1.0");
    while (in.Left() > 0 && !session.Closing()) {
        // A piece of 1 to 64 bytes, taken whole or a command at a time as the
        // server takes it, with a message box open or not.
        const std::uint8_t how = in.Take<std::uint8_t>();
        const std::size_t piece = 1 + how % 64;
        target.held = (how & 0x80) != 0;
        if (how & 0x40) {
            session.Feed(in.TakeBytes(piece));
            while (session.HasWork()) {
                if (!session.HandleNext()) std::abort();  // work was said to wait, and none was done
            }
        } else {
            session.Receive(in.TakeBytes(piece));
        }
        const std::string out = session.TakeOutput();
        if (out.size() > 64 * 1024) std::abort();  // an answer never grows without bound
    }
    return 0;
}
