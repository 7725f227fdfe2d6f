// Arbitrary client bytes through the remote-control protocol, in pieces of
// arbitrary size: never a crash, and never a tune outside the tuner's range.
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
        if (!(mhz >= rastel::kTunerLowest && mhz <= rastel::kTunerHighest)) {
            std::fprintf(stderr, "tune outside the range: %.17g MHz\n", mhz);
            std::abort();
        }
        state_.LastFreq = mhz;
        return Outcome::Done;
    }
    Outcome ChooseBand(int band) override { return band >= 1 && band <= 3 ? Outcome::Done : Fail(); }
    Outcome Step(StepButton) override { return Outcome::Done; }
    Outcome ChoosePrecision(int index) override { return index >= 0 && index <= 2 ? Outcome::Done : Fail(); }
    Outcome PickChannel(int line) override { return line >= 1 && line <= state_.ChannelCount ? Outcome::Done : Fail(); }
    Outcome Search(int) override { return Outcome::Done; }
    void Stop() override {}

private:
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
        const std::size_t piece = 1 + in.Take<std::uint8_t>() % 64;
        session.Receive(in.TakeBytes(piece));
        const std::string out = session.TakeOutput();
        if (out.size() > 64 * 1024) std::abort();  // an answer never grows without bound
    }
    return 0;
}
