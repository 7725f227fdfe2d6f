#pragma once
// The card's capture and the output for the tests of the station's sound and
// the windows': devices of the test's, a period every millisecond or so.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "sound/pcm.h"

namespace rastel::testing {

// The card and the output: a period every millisecond or so at a level of
// 10000, the output taking all; the card refuses its opening with an error
// when told, and both vanish when told. They count their openings and keep
// the names they were opened by.
struct SoundDevices {
    std::atomic<int> open{0};  // open now
    std::atomic<int> opened{0}, closed{0};
    std::atomic<bool> gone{false};
    int refuse = 0;
    std::string captureName, playbackName;  // on the opener's thread
};

class TestPcm final : public Pcm {
public:
    TestPcm(SoundDevices& d, PcmStream stream) : d_(d), stream_(stream) {
        ++d_.open;
        ++d_.opened;
    }
    ~TestPcm() override {
        --d_.open;
        ++d_.closed;
    }
    int Configure(const PcmWanted&, PcmFormat& got, std::string&) override { return got = {48000, 2, 240, 4800}, 0; }
    int Start() override { return 0; }
    int Recover(int) override { return 0; }
    int Wait(std::chrono::milliseconds) override {
        if (d_.gone) return -ENODEV;
        if (stream_ == PcmStream::Capture) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    }
    long Read(std::int16_t* frames, long count) override {
        if (d_.gone) return -ENODEV;
        std::fill_n(frames, count * 2, std::int16_t{10000});
        return count;
    }
    long Write(const std::int16_t*, long count) override { return count; }
    int Delay(long& frames) override { return frames = stream_ == PcmStream::Capture ? 0 : 720, 0; }

private:
    SoundDevices& d_;
    PcmStream stream_;
};

inline PcmOpener Opener(SoundDevices& d) {
    return [&d](const std::string& name, PcmStream stream, int& error, std::string&) -> std::unique_ptr<Pcm> {
        (stream == PcmStream::Capture ? d.captureName : d.playbackName) = name;
        if (stream == PcmStream::Capture && d.refuse) return error = d.refuse, nullptr;
        return error = 0, std::make_unique<TestPcm>(d, stream);
    };
}

}  // namespace rastel::testing
