#pragma once
#include <rastel/i2c_request.h>

#include <cstdint>
#include <string>

#include "shared/say_once.h"
#include "sys/sys_calls.h"

#include "pll/pll_decoder.h"

struct v4l2_tuner;

namespace rastel::v4l2 {

// ResultCode values, one per cause.
inline constexpr std::uint16_t kNoTuner = 1;         // not the tuner's address, or no usable tuner on the device
inline constexpr std::uint16_t kRefused = 2;         // the kernel refused the frequency or the status query
inline constexpr std::uint16_t kBadCounts = 3;       // counts or buffers out of range

using driver::RealSysCalls;
using driver::SysCalls;

struct Settings {
    std::string Device = "/dev/video0";
    std::uint32_t Tuner = 0;
    std::uint8_t Address = 0xC0;  // the write address the driver answers at
    // The tuner the program speaks to ([Tuner] Type= and Standard=): its
    // messages are decoded by that type's IF, and the writes it makes beside
    // the tuner (the TDA9887's, the TUV1236D's switch) are taken and left to
    // the kernel, whose driver sets those chips itself. Nothing: the FI1216.
    const tuner_table::TunerType* Type = nullptr;
    tuner_table::TvStandard Standard = tuner_table::TvStandard::BG;
};

// Settings from [I2CBusDriver] and [Tuner] of ativideo.ini; a value that
// cannot be read keeps its default and is said on stderr.
Settings LoadSettings();

// The status byte an FI1216 would give, built from what the kernel reports of
// its tuner (the mapping is in the README): bit 6 the lock flag, bits 0..2 the
// AFC reading.
std::uint8_t StatusFromTuner(std::uint32_t signal, std::int32_t afc);

// A tuner at one address on a pretend bus, played through the kernel's video
// interface: the programming message becomes VIDIOC_S_FREQUENCY, a status read
// VIDIOC_G_TUNER. The device is opened on the first request and kept open;
// errors a user can act on are said once each.
class V4l2Bus {
public:
    V4l2Bus(SysCalls sys, Settings settings) : sys_(sys), settings_(std::move(settings)), say_("rastel-v4l2") {
        pll_.SpeakAs(settings_.Type, settings_.Standard);
    }
    ~V4l2Bus();
    V4l2Bus(const V4l2Bus&) = delete;
    V4l2Bus& operator=(const V4l2Bus&) = delete;

    void Access(TI2CRequest& request);

private:
    std::uint16_t Transfer(TI2CRequest& request);
    bool Beside(std::uint8_t address) const;
    std::uint16_t Program(const std::uint8_t* data, std::size_t count);
    std::uint16_t ReadStatus(std::uint8_t* data, std::size_t count);
    bool EnsureOpen();
    bool QueryTuner(v4l2_tuner& tuner);

    SysCalls sys_;
    Settings settings_;
    int fd_ = -1;
    bool usable_ = false;   // the checks of the first request passed
    bool lowUnits_ = false;  // frequencies in 62.5 Hz, not 62.5 kHz
    pll::PllDecoder pll_;
    driver::SayOnce say_;
};

}  // namespace rastel::v4l2
