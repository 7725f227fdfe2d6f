#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace rastel {

enum class PcmStream { Capture, Playback };

// What the loop asks of a device: 16-bit samples, interleaved, always.
struct PcmWanted {
    unsigned rate = 0;  // 0: the device's own (near 48 kHz, never resampled)
    unsigned channels = 2;
    std::chrono::microseconds period{5000};
    std::chrono::microseconds buffer{100000};
};

// What the device agreed to.
struct PcmFormat {
    unsigned rate = 0;
    unsigned channels = 0;
    long period = 0;  // frames
    long buffer = 0;  // frames
};

// One open ALSA PCM as the loop uses it; the loop reaches the devices only
// through this, so tests give it devices of their own. Errors are -errno,
// as ALSA's.
class Pcm {
public:
    virtual ~Pcm() = default;
    // A playback device is started by Start alone, never by a write.
    virtual int Configure(const PcmWanted& wanted, PcmFormat& got, std::string& detail) = 0;
    virtual int Start() = 0;
    // Back to prepared after an xrun or a suspend, or at will (error 0).
    virtual int Recover(int error) = 0;
    // 1 when a period can be read or written, 0 when atMost passed first.
    virtual int Wait(std::chrono::milliseconds atMost) = 0;
    // Frames read or written, -EAGAIN when none could be.
    virtual long Read(std::int16_t* frames, long count) = 0;
    virtual long Write(const std::int16_t* frames, long count) = 0;
    // The frames between the air and the loop: waiting to be read, or queued to be played.
    virtual int Delay(long& frames) = 0;
};

// Opens a device without waiting for it (a device that another program
// holds is -EBUSY at once); detail: what the library said about it.
using PcmOpener = std::function<std::unique_ptr<Pcm>(const std::string& name, PcmStream stream, int& error,
                                                     std::string& detail)>;
// ALSA's own devices, through libasound.
PcmOpener AlsaOpener();

// The reason a device cannot be had or has gone, naming it and what ALSA said.
enum class PcmStep { Open, Configure, Run };
std::string PcmError(const std::string& device, PcmStream stream, PcmStep step, int error, const std::string& detail);

}  // namespace rastel
