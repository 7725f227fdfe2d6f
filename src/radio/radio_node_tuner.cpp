/*
 * Drives a V4L2 radio node as a tuner through the SysCalls seam, and finds a card's radio node in
 * sysfs. Open checks the node with QUERYCAP and tuner 0's G_TUNER, and fills info_, including
 * whether the node counts in 62.5 Hz or 62.5 kHz units. Tune, Frequency, Hear and SetAudMode then
 * work on that open fd, and ToUnits and ToHz convert between Hz and those units. Every failure and
 * note goes through Fail, which uses said_ to report each named kind once per Open. FindRadioNode
 * uses none of the class's state.
 */
#include "radio/radio_node_tuner.h"

#include <fcntl.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "common/format_freq.h"

namespace rastel {

namespace fs = std::filesystem;

namespace {

// Past this no node's units fit the 32 bits of struct v4l2_frequency anyway;
// it keeps the arithmetic below from overflowing.
constexpr std::uint64_t kMostHz = std::uint64_t{1} << 40;

// The nearest of the node's units: 62.5 Hz is 125/2 Hz, so hz / 62.5 is
// 2 hz / 125, and the nearest is (4 hz + 125) / 250.
bool ToUnits(std::uint64_t hz, bool fine, std::uint32_t& units) {
    // The kMostHz cap keeps 4 * hz below 2^42, so it cannot overflow 64 bits. Half a unit rounds
    // up: in coarse units 98,031,250 Hz is 1568.5 units, and (98,031,250 + 31,250) / 62,500 gives
    // 1569.
    if (hz > kMostHz) return false;
    const std::uint64_t u = fine ? (4 * hz + 125) / 250 : (hz + 31250) / 62500;
    // Only fine units can pass this check: 2^40 Hz is about 1.76e10 units of 62.5 Hz, but only
    // about 1.76e7 units of 62.5 kHz.
    if (u > std::numeric_limits<std::uint32_t>::max()) return false;
    units = static_cast<std::uint32_t>(u);
    return true;
}

// An odd count of 62.5 Hz units ends in half a hertz: rounded up.
std::uint64_t ToHz(std::uint64_t units, bool fine) { return fine ? (units * 125 + 1) / 2 : units * 62500; }

std::string Mhz(std::uint64_t hz) { return FormatFreq(static_cast<double>(hz) / 1e6) + " MHz"; }

// ENODEV gets its own wording; any other errno gets strerror's text.
std::string ErrnoText(int err) { return err == ENODEV ? std::string("the device is gone") : std::strerror(err); }

// A name field of the driver's, which a careless one may leave without its
// terminating NUL.
template <std::size_t N>
std::string Field(const std::uint8_t (&text)[N]) {
    // strnlen stops at N, so a name that fills every byte is taken whole without reading past the
    // array.
    const auto* begin = reinterpret_cast<const char*>(text);
    return std::string(begin, strnlen(begin, N));
}

std::string Hex(std::uint32_t value) {
    char text[16];
    // "0x" and eight hex digits plus the NUL take 11 bytes, which fits in 16.
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

std::uint32_t DeviceCaps(const v4l2_capability& cap) {
    // device_caps counts only when V4L2_CAP_DEVICE_CAPS is set; otherwise capabilities is all
    // there is.
    return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
}

// Why a node whose QUERYCAP answered is not a radio receiver; empty when it is.
std::string NotARadioTuner(std::uint32_t caps) {
    if ((caps & V4L2_CAP_RADIO) && (caps & V4L2_CAP_TUNER)) return {};
    std::string what = "not a radio tuner (device caps " + Hex(caps);
    // A modulator is named first, so a transmitter is called one even when it also has
    // V4L2_CAP_RADIO.
    if (caps & V4L2_CAP_MODULATOR) return what + ": a transmitter, V4L2_CAP_MODULATOR)";
    if (!(caps & V4L2_CAP_RADIO)) {
        if (caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE | V4L2_CAP_VBI_CAPTURE))
            return what + " without V4L2_CAP_RADIO: a video node; the card's radio is a /dev/radioN)";
        return what + " without V4L2_CAP_RADIO)";
    }
    return what + " without V4L2_CAP_TUNER)";
}

int Number(const std::string& name, const std::string& prefix) {
    // The name must be the prefix followed by one to six digits, so n stays far below INT_MAX.
    // "radio12" gives 12, while "radio" and "radiox" give -1.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    int n = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

}  // namespace

RadioNodeTuner::RadioNodeTuner(driver::SysCalls sys) : sys_(sys) {}

RadioNodeTuner::~RadioNodeTuner() { Close(); }

int RadioNodeTuner::Ioctl(unsigned long request, void* argument) const { return driver::IoctlRetried(sys_, fd_, request, argument); }

bool RadioNodeTuner::Fail(const char* kind, const std::string& what, std::string& why) {
    // A null kind is always reported. A named kind is reported only when said_ first takes it, so
    // a repeat leaves why empty. The call returns false either way.
    why = !kind || said_.insert(kind).second ? (device_.empty() ? "radio node" : device_) + ": " + what : std::string();
    return false;
}

// Follows the same once-per-kind rule as Fail, but for a call that still succeeds.
void RadioNodeTuner::Note(const char* kind, const std::string& what, std::string& why) { (void)Fail(kind, what, why); }

bool RadioNodeTuner::Open(const std::string& device, std::string& why) {
    Close();
    // Clearing said_ after Close lets every kind be reported again for the new node.
    said_.clear();
    device_ = device;
    why.clear();
    fd_ = sys_.open(device.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        // errno is saved at once, because building the message could change it.
        const int err = errno;
        return Fail(nullptr, driver::OpenFailure(err, "no radio card, or its driver is not loaded"), why);
    }
    // Closing resets fd_ and info_, so a refused node leaves nothing open and What() empty.
    const auto refuse = [&](const std::string& what) {
        Close();
        return Fail(nullptr, what, why);
    };
    v4l2_capability cap{};
    if (Ioctl(VIDIOC_QUERYCAP, &cap) != 0) return refuse(std::string("not a V4L2 device (VIDIOC_QUERYCAP: ") + ErrnoText(errno) + ")");
    const std::string notRadio = NotARadioTuner(DeviceCaps(cap));
    if (!notRadio.empty()) return refuse(notRadio);
    v4l2_tuner tuner{};
    tuner.index = 0;
    if (Ioctl(VIDIOC_G_TUNER, &tuner) != 0)
        return refuse(std::string("not a radio tuner (VIDIOC_G_TUNER of tuner 0: ") + ErrnoText(errno) + ")");
    if (tuner.type != V4L2_TUNER_RADIO)
        return refuse("not a radio tuner (tuner 0 is of type " + std::to_string(tuner.type) + ", not V4L2_TUNER_RADIO)");
    Info info;
    info.Driver = Field(cap.driver);
    info.Card = Field(cap.card);
    info.BusInfo = Field(cap.bus_info);
    info.TunerName = Field(tuner.name);
    // FineUnits must be known before the range is converted to Hz below.
    info.FineUnits = (tuner.capability & V4L2_TUNER_CAP_LOW) != 0;
    info.Stereo = (tuner.capability & V4L2_TUNER_CAP_STEREO) != 0;
    info.Rds = (tuner.capability & V4L2_TUNER_CAP_RDS) != 0;
    info.RdsBlocks = (tuner.capability & V4L2_TUNER_CAP_RDS_BLOCK_IO) != 0;
    info.HwSeek = (tuner.capability & (V4L2_TUNER_CAP_HWSEEK_BOUNDED | V4L2_TUNER_CAP_HWSEEK_WRAP)) != 0;
    // With no range, LowHz and HighHz stay 0, and Tune's range check, which needs HighHz > 0, is
    // skipped.
    if (tuner.rangehigh == 0 || tuner.rangehigh < tuner.rangelow) {
        // Without a range nothing can be refused before the driver sees it;
        // the driver still clamps, and Tune reports what it took.
        Note("range",
             "its tuner gives no range (" + std::to_string(tuner.rangelow) + " to " + std::to_string(tuner.rangehigh) +
                 "), so no frequency is refused before the driver sees it",
             why);
    } else {
        // In fine units a rangelow of 1,040,000 becomes (1,040,000 * 125 + 1) / 2 = 65,000,000 Hz.
        info.LowHz = ToHz(tuner.rangelow, info.FineUnits);
        info.HighHz = ToHz(tuner.rangehigh, info.FineUnits);
    }
    // info_ is set only after every check has passed.
    info_ = std::move(info);
    return true;
}

void RadioNodeTuner::Close() {
    if (fd_ >= 0) sys_.close(fd_);
    fd_ = -1;
    info_ = Info{};
}

bool RadioNodeTuner::Tune(std::uint64_t hz, std::uint64_t& tookHz, std::string& why) {
    why.clear();
    if (fd_ < 0) return Fail(nullptr, "is not open", why);
    // The range is checked in Hz, before rounding to units, against the bounds Open converted.
    if (info_.HighHz > 0 && (hz < info_.LowHz || hz > info_.HighHz))
        return Fail(nullptr, Mhz(hz) + " is outside its tuner's range, " + Mhz(info_.LowHz) + " to " + Mhz(info_.HighHz), why);
    v4l2_frequency f{};
    if (!ToUnits(hz, info_.FineUnits, f.frequency)) return Fail(nullptr, Mhz(hz) + " is beyond what a V4L2 tuner can be set to", why);
    f.tuner = 0;
    f.type = V4L2_TUNER_RADIO;
    // The units sent are kept to compare with the read-back and to stand in for it when it cannot
    // be read.
    const std::uint32_t sent = f.frequency;
    if (Ioctl(VIDIOC_S_FREQUENCY, &f) != 0)
        return Fail("tune", "cannot tune to " + Mhz(hz) + " (VIDIOC_S_FREQUENCY: " + ErrnoText(errno) + ")", why);
    v4l2_frequency back{};
    back.tuner = 0;
    back.type = V4L2_TUNER_RADIO;
    if (Ioctl(VIDIOC_G_FREQUENCY, &back) != 0) {
        // Tuned, by the driver's word; what it took is not known, so what was sent stands.
        Note("frequency", std::string("cannot read its frequency back (VIDIOC_G_FREQUENCY: ") + ErrnoText(errno) + ")", why);
        tookHz = ToHz(sent, info_.FineUnits);
        return true;
    }
    tookHz = ToHz(back.frequency, info_.FineUnits);
    // The comparison is in units, so ToUnits' own rounding is never reported. Only a change the
    // driver made is.
    if (back.frequency != sent) Note("moved", "the driver took " + Mhz(tookHz) + " for " + Mhz(hz), why);
    return true;
}

bool RadioNodeTuner::Frequency(std::uint64_t& hz, std::string& why) {
    why.clear();
    if (fd_ < 0) return Fail(nullptr, "is not open", why);
    v4l2_frequency f{};
    f.tuner = 0;
    f.type = V4L2_TUNER_RADIO;
    if (Ioctl(VIDIOC_G_FREQUENCY, &f) != 0)
        return Fail("frequency", std::string("cannot read its frequency (VIDIOC_G_FREQUENCY: ") + ErrnoText(errno) + ")", why);
    hz = ToHz(f.frequency, info_.FineUnits);
    return true;
}

bool RadioNodeTuner::ReadTuner(v4l2_tuner& tuner, std::string& why) {
    // Each read starts from a zeroed structure for tuner 0.
    tuner = v4l2_tuner{};
    tuner.index = 0;
    if (Ioctl(VIDIOC_G_TUNER, &tuner) == 0) return true;
    return Fail("tuner", std::string("cannot read its tuner (VIDIOC_G_TUNER: ") + ErrnoText(errno) + ")", why);
}

bool RadioNodeTuner::Hear(Signal& signal, std::string& why) {
    why.clear();
    if (fd_ < 0) return Fail(nullptr, "is not open", why);
    v4l2_tuner tuner;
    if (!ReadTuner(tuner, why)) return false;
    Signal s;
    // An out-of-range signal is reported once and then clamped, so Strength always lies in
    // 0..65535.
    if (tuner.signal < 0 || tuner.signal > 65535)
        Note("signal", "its tuner gives a signal of " + std::to_string(tuner.signal) + ", outside 0 to 65535", why);
    s.Strength = std::clamp(tuner.signal, 0, 65535);
    s.Afc = tuner.afc;
    s.Stereo = (tuner.rxsubchans & V4L2_TUNER_SUB_STEREO) != 0;
    s.Rds = (tuner.rxsubchans & V4L2_TUNER_SUB_RDS) != 0;
    // Any audmode other than mono or stereo, such as the language modes, is reported as Other.
    s.Mode = tuner.audmode == V4L2_TUNER_MODE_MONO     ? AudMode::Mono
             : tuner.audmode == V4L2_TUNER_MODE_STEREO ? AudMode::Stereo
                                                       : AudMode::Other;
    signal = s;
    return true;
}

bool RadioNodeTuner::SetAudMode(AudMode mode, std::string& why) {
    why.clear();
    if (fd_ < 0) return Fail(nullptr, "is not open", why);
    if (mode == AudMode::Other) return Fail(nullptr, "only mono or stereo can be set", why);
    // S_TUNER takes the whole structure; the rest as the driver gave it.
    v4l2_tuner tuner;
    if (!ReadTuner(tuner, why)) return false;
    tuner.index = 0;
    tuner.audmode = mode == AudMode::Mono ? V4L2_TUNER_MODE_MONO : V4L2_TUNER_MODE_STEREO;
    if (Ioctl(VIDIOC_S_TUNER, &tuner) != 0)
        return Fail("audmode", std::string("cannot set ") + (mode == AudMode::Mono ? "mono" : "stereo") +
                                   " (VIDIOC_S_TUNER: " + ErrnoText(errno) + ")",
                    why);
    return true;
}

std::string FindRadioNode(const driver::SysCalls& sys, const std::string& root, const std::string& configured,
                          const std::string& video, std::string& why) {
    why.clear();
    // A configured node is returned unchecked; Open will find out whether it is a radio tuner.
    if (!configured.empty()) return configured;
    if (video.empty()) {
        why = "no radio node: none is set, and no video device to find the card's by";
        return {};
    }
    std::error_code ec;
    // A link such as /dev/v4l/by-path/… names the node it points to.
    fs::path node(video);
    // If the link cannot be resolved, the link's own name is kept, and the name check below is
    // likely to refuse it.
    if (fs::is_symlink(node, ec)) {
        const fs::path target = fs::canonical(node, ec);
        if (!ec) node = target;
    }
    const std::string name = node.filename().string();
    // A vbiN node is accepted too, since its device link leads to the same card.
    if (Number(name, "video") < 0 && Number(name, "vbi") < 0) {
        why = video + ": not a V4L2 video node (video<N>), so its card's radio is not known";
        return {};
    }
    const fs::path classDir = fs::path(root) / "sys/class/video4linux";
    // The device link resolves to the card's directory, whose video4linux folder lists all of the
    // card's nodes.
    const fs::path card = fs::canonical(classDir / name / "device", ec);
    if (ec) {
        why = video + ": no such V4L2 device in " + classDir.string() + " (" + ec.message() + ")";
        return {};
    }
    std::vector<std::pair<int, std::string>> radios;
    // With an error code, a folder that cannot be read is treated as empty, and the card is
    // reported as having no radio node.
    for (const fs::directory_entry& e : fs::directory_iterator(card / "video4linux", ec)) {
        const std::string entry = e.path().filename().string();
        const int n = Number(entry, "radio");
        if (n >= 0) radios.emplace_back(n, entry);
    }
    // The pairs sort by number first, so radio2 comes before radio10.
    std::sort(radios.begin(), radios.end());
    std::string unasked, transmitters;
    for (const auto& [number, entry] : radios) {
        const std::string path = "/dev/" + entry;
        // O_NONBLOCK lets the query open the node without waiting on it.
        const int fd = sys.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // Only the first node that cannot be opened is kept. It is used only when no openable
            // node is a tuner.
            if (unasked.empty()) unasked = path;
            continue;
        }
        v4l2_capability cap{};
        const int rc = driver::IoctlRetried(sys, fd, VIDIOC_QUERYCAP, &cap);
        sys.close(fd);
        if (rc == 0 && NotARadioTuner(DeviceCaps(cap)).empty()) return path;
        // A node that answered but is not a radio tuner is listed by name in the reason.
        if (rc == 0) transmitters += (transmitters.empty() ? "" : ", ") + path;
    }
    // The unopened node is returned so that Open can report why it fails.
    if (!unasked.empty()) return unasked;
    const std::string cardName = card.filename().string();
    why = video + ": its card (" + cardName + ") has " +
          (transmitters.empty() ? "no radio node (no radio<N> beside " + name + " in sysfs)"
                                : "no radio receiver: " + transmitters + " is not a radio tuner");
    return {};
}

}  // namespace rastel
