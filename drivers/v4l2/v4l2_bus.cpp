#include "v4l2_bus.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <rastel/tuner_status.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "config/config_file.h"
#include "shared/number_text.h"
#include "shared/request_check.h"
#include "shared/tuner_range.h"
#include "sys/open_device.h"

namespace rastel::v4l2 {

namespace {


constexpr std::uint8_t kLockFlag = RASTEL_STATUS_LOCK;
constexpr std::uint8_t kCentreReading = RASTEL_STATUS_ADC_CENTRE;
constexpr std::uint8_t kLowEdgeReading = 4;   // level 0: the tuner stands below the carrier
constexpr std::uint8_t kHighEdgeReading = 0;  // level 4: above it

template <typename T>
bool ParseNumber(std::string_view text, T& value, int base) {
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

void SayBadSetting(const std::string& key, const std::string& value) {
    std::fprintf(stderr, "rastel-v4l2: ignoring %s=%s, keeping the default\n", key.c_str(), value.c_str());
}

// An AFC offset (taken as Hz: negative when tuned too low, as V4L2 has it) as
// the tuner's AFC reading: level 2 within 30 kHz, 1 or 3 within 150 kHz, the
// window's edges 0 or 4 beyond; the reading is 4 - level.
std::uint8_t ReadingFromAfc(std::int32_t afc) {
    int level = 4;
    if (afc < -150000) {
        level = 0;
    } else if (afc < -30000) {
        level = 1;
    } else if (afc <= 30000) {
        level = 2;
    } else if (afc <= 150000) {
        level = 3;
    }
    return static_cast<std::uint8_t>(4 - level);
}

}  // namespace

Settings LoadSettings() {
    Settings s;
    const auto path = FindAtiVideoIni();
    if (!path) return s;
    const IniLoad ini = LoadIniFile(*path);  // once, for all three keys
    if (!ini.file) return s;
    const auto value = [&](const char* key) { return ini.file->Value("I2CBusDriver", key); };
    if (auto device = value("Device"); device && !device->empty()) s.Device = *device;
    if (auto tuner = value("Tuner"); tuner && !tuner->empty()) {
        std::uint32_t index = 0;
        if (ParseNumber(*tuner, index, 10)) {
            s.Tuner = index;
        } else {
            SayBadSetting("Tuner", *tuner);
        }
    }
    if (auto type = ini.file->Value("Tuner", "Type"); type && !type->empty()) {
        std::string why;
        if (const tuner_table::TunerType* found = tuner_table::Find(*type, &why)) {
            s.Type = found;
            s.Standard = found->MadeFor;
        } else {
            std::fprintf(stderr, "rastel-v4l2: ignoring [Tuner] Type=%s: %s\n", type->c_str(), why.c_str());
        }
    }
    if (auto standard = ini.file->Value("Tuner", "Standard"); s.Type && standard && !standard->empty()) {
        if (!tuner_table::StandardNamed(*standard, s.Standard)) {
            std::fprintf(stderr, "rastel-v4l2: ignoring [Tuner] Standard=%s, keeping the type's own\n", standard->c_str());
        }
    }
    if (auto address = value("Address"); address && !address->empty()) {
        unsigned byte = 0;
        if (ParseNumber(*address, byte, 16) && byte <= 0xFE && byte % 2 == 0) {
            s.Address = static_cast<std::uint8_t>(byte);
        } else {
            SayBadSetting("Address", *address);
        }
    }
    return s;
}

std::uint8_t StatusFromTuner(std::uint32_t signal, std::int32_t afc) {
    // The bridge's video decoder has locked to a picture (bttv, saa7134 and
    // cx88 report 0xffff then).
    if (signal == 0xFFFF) return kLockFlag | (afc != 0 ? ReadingFromAfc(afc) : kCentreReading);
    if ((signal & 0x1FFF) == 0) {
        // tuner-simple's own form: the tuner's AFC reading shifted up by 13,
        // with nothing said of lock and no afc. Zero is also what cx88
        // reports without a picture.
        if (afc == 0) return static_cast<std::uint8_t>(signal >> 13);
        // With an afc beside it, the driver knows which side of a carrier the
        // tuner stands (vivid's grey stretch: half scale, afc the offset in
        // 62.5 kHz steps, ±1 MHz around a carrier), but not how far as the
        // FI1216 means it: the AFC window's edge on that side, as the tuner's
        // own AFC reads there. Below the carrier (afc < 0) the lower edge,
        // level 0; above it the upper edge, level 4.
        return afc < 0 ? kLowEdgeReading : kHighEdgeReading;
    }
    // Another tuner driver's strength: lock from half scale up.
    const bool locked = signal >= 0x8000;
    if (afc != 0) return (locked ? kLockFlag : 0) | ReadingFromAfc(afc);
    // Without AFC, no lock reads as a window's edge and lock as its centre:
    // a search then stops at the first signal.
    return locked ? (kLockFlag | kCentreReading) : 0;
}

V4l2Bus::~V4l2Bus() {
    if (fd_ >= 0) sys_.close(fd_);
}

bool V4l2Bus::QueryTuner(v4l2_tuner& tuner) {
    std::memset(&tuner, 0, sizeof tuner);
    tuner.index = settings_.Tuner;
    return sys_.ioctl(fd_, VIDIOC_G_TUNER, &tuner) == 0;
}

bool V4l2Bus::EnsureOpen() {
    if (fd_ >= 0) return usable_;
    const std::string& device = settings_.Device;
    static const driver::OpenAdvice advice{"is the card's driver (bttv, saa7134, cx88) loaded?",
                                           "join the video group (sudo adduser $USER video) and log in again"};
    const int fd = driver::OpenDevice(sys_, device, advice, say_);
    if (fd < 0) return false;
    // Kept open from here on: what it lacks now it lacks for good.
    fd_ = fd;
    const std::string tunerName = "tuner " + std::to_string(settings_.Tuner) + " of " + device;

    v4l2_capability cap{};
    if (sys_.ioctl(fd_, VIDIOC_QUERYCAP, &cap) != 0) {
        say_("tuner", device + " is not a V4L2 device");
        return false;
    }
    const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_TUNER)) {
        say_("tuner", device + " has no tuner (a capture device without one, or not the card's video node)");
        return false;
    }
    v4l2_tuner tuner{};
    if (!QueryTuner(tuner)) {
        say_("tuner", device + " has no tuner " + std::to_string(settings_.Tuner) + ": " + std::strerror(errno));
        return false;
    }
    if (tuner.type != V4L2_TUNER_ANALOG_TV) {
        say_("type", tunerName + (tuner.type == V4L2_TUNER_RADIO ? " is a radio tuner" : " is not a TV tuner") +
                                ", not analog TV; set Tuner= to the TV tuner's index");
        return false;
    }
    lowUnits_ = (tuner.capability & V4L2_TUNER_CAP_LOW) != 0;
    const double unitMHz = lowUnits_ ? 62.5e-6 : 0.0625;
    const double low = tuner.rangelow * unitMHz, high = tuner.rangehigh * unitMHz;
    double lowest = driver::kTunerLowestMHz, highest = driver::kTunerHighestMHz;
    if (settings_.Type) {
        std::uint32_t l = 0, h = 0;
        tuner_table::RangeUnits(*settings_.Type, settings_.Standard, l, h);
        lowest = l / 16.0;
        highest = h / 16.0;
    }
    if (low > lowest || high < highest) {
        using driver::Fixed;
        say_("range", tunerName + " covers " + Fixed(low, 2) + " to " + Fixed(high, 2) + " MHz, not all of " +
                          Fixed(lowest, 2) + " to " + Fixed(highest, 2) + "; tunes beyond fail");
    }
    usable_ = true;
    return true;
}

void V4l2Bus::Access(TI2CRequest& request) { request.ResultCode = Transfer(request); }

bool V4l2Bus::Beside(std::uint8_t address) const {
    if (!settings_.Type || address == settings_.Address) return false;
    if ((address == 0x86 || address == 0x96) && tuner_table::TvParams(*settings_.Type, settings_.Standard).HasTda9887) {
        return true;
    }
    return address == 0x14 && settings_.Type->Quirks == tuner_table::Quirk::Tuv1236dMode;
}

std::uint16_t V4l2Bus::Transfer(TI2CRequest& r) {
    const bool writes = r.WriteCount > 0, reads = r.ReadCount > 0;
    if (!driver::RequestIsWellFormed(r, 0xFFFF) || r.BusAddress > 0xFF) return kBadCounts;
    if (Beside(static_cast<std::uint8_t>(r.BusAddress & 0xFE))) {
        if (reads) std::memset(r.ReadData, 0, r.ReadCount);
        return 0;
    }
    if ((r.BusAddress & 0xFE) != settings_.Address) return kNoTuner;
    if (!EnsureOpen()) return kNoTuner;
    if (writes) {
        if (const std::uint16_t code = Program(r.WriteData, r.WriteCount)) return code;
    }
    if (reads) return ReadStatus(r.ReadData, r.ReadCount);
    return 0;
}

std::uint16_t V4l2Bus::Program(const std::uint8_t* data, std::size_t count) {
    bool hasDivider = false;
    for (std::size_t i = 0; i + 1 < count; i += 2) hasDivider = hasDivider || !(data[i] & 0x80);
    // The whole message first: the ratio may come after the divider.
    pll_.Take(data, count);
    if (!hasDivider) return 0;  // the probe's lone byte, or control and band only

    // The kernel's driver picks its own divider, ratio and band bytes: of the
    // message only the picture carrier it means is passed on.
    const double mhz = pll_.TunedMHz();
    const double units = std::round(mhz * (lowUnits_ ? 16000.0 : 16.0));
    if (!(units >= 1 && units <= 4294967295.0)) return kRefused;
    v4l2_frequency f{};
    f.tuner = settings_.Tuner;
    f.type = V4L2_TUNER_ANALOG_TV;
    f.frequency = static_cast<std::uint32_t>(units);
    if (sys_.ioctl(fd_, VIDIOC_S_FREQUENCY, &f) != 0) {
        say_("refused", "the kernel refused " + driver::Fixed(mhz, 4) + " MHz: " + std::strerror(errno));
        return kRefused;
    }
    return 0;
}

std::uint16_t V4l2Bus::ReadStatus(std::uint8_t* data, std::size_t count) {
    v4l2_tuner tuner{};
    if (!QueryTuner(tuner)) return kRefused;
    const std::uint8_t status = StatusFromTuner(tuner.signal, tuner.afc);
    std::memset(data, status, count);  // the tuner repeats its status byte
    return 0;
}

}  // namespace rastel::v4l2
