#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "sys/sys_calls.h"

struct v4l2_tuner;

namespace rastel {

// A V4L2 radio node (/dev/radioN) as a tuner: what it is, its frequency and
// what it hears. It reaches the device only through the system-call seam, so
// tests give it a fake one. Frequencies are in Hz; the node's own units are
// 62.5 Hz where its tuner says V4L2_TUNER_CAP_LOW, else 62.5 kHz.
//
// Messages: a call that fails returns false and says why in `why`, naming
// the device ("/dev/radio0: not a radio tuner (...)"). A call that succeeds
// may still leave a note there of something the driver did that the caller
// should show (it moved the frequency, it gives no range). Each kind of
// failure or note is said once while the node is open: its repeat leaves
// `why` empty, so a status poll on a broken driver says so once. Open says
// its reason every time.
class RadioNodeTuner {
public:
    // What the node is: VIDIOC_QUERYCAP and tuner 0's VIDIOC_G_TUNER.
    struct Info {
        std::string Driver;     // "vivid"
        std::string Card;       // "vivid"
        std::string BusInfo;    // "platform:vivid-000"
        std::string TunerName;  // "AM/FM/SW Receiver"
        // The tuner's range; both 0 where the driver gives none (then no
        // frequency is refused for it).
        std::uint64_t LowHz = 0, HighHz = 0;
        bool FineUnits = false;  // V4L2_TUNER_CAP_LOW: 62.5 Hz units, else 62.5 kHz
        bool Stereo = false;     // V4L2_TUNER_CAP_STEREO
        bool Rds = false;        // V4L2_TUNER_CAP_RDS
        bool RdsBlocks = false;  // V4L2_TUNER_CAP_RDS_BLOCK_IO: blocks by read() (rds/radio_node.h)
        bool HwSeek = false;     // V4L2_TUNER_CAP_HWSEEK_BOUNDED or _WRAP
    };
    enum class AudMode { Mono, Stereo, Other };
    // What tuner 0 hears now (VIDIOC_G_TUNER).
    struct Signal {
        int Strength = 0;  // the driver's signal, 0..65535
        // The driver's AFC as it gives it: negative when tuned below the
        // station, positive above; its unit is the driver's own.
        int Afc = 0;
        bool Stereo = false;  // rxsubchans has V4L2_TUNER_SUB_STEREO
        bool Rds = false;     // rxsubchans has V4L2_TUNER_SUB_RDS
        AudMode Mode = AudMode::Other;  // the audmode the tuner is set to
    };

    explicit RadioNodeTuner(driver::SysCalls sys);
    ~RadioNodeTuner();
    RadioNodeTuner(const RadioNodeTuner&) = delete;
    RadioNodeTuner& operator=(const RadioNodeTuner&) = delete;

    // Opens device and checks that it is a radio receiver: V4L2_CAP_RADIO
    // and V4L2_CAP_TUNER in its device caps, tuner 0 of type
    // V4L2_TUNER_RADIO. Closes what was open first. False with the reason;
    // nothing is left open then.
    bool Open(const std::string& device, std::string& why);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Device() const { return device_; }
    // What Open found; empty when nothing is open.
    const Info& What() const { return info_; }

    // Tunes to hz (VIDIOC_S_FREQUENCY, rounded to the nearest of the node's
    // units) and reads back what the driver took (VIDIOC_G_FREQUENCY):
    // drivers clamp to their bands and round to their grid. tookHz is that,
    // to the nearest Hz; a note in why when it is not what was sent. False,
    // tookHz untouched, when hz is outside the tuner's range or the driver
    // refused it.
    bool Tune(std::uint64_t hz, std::uint64_t& tookHz, std::string& why);
    // The frequency the driver is tuned to (VIDIOC_G_FREQUENCY), in Hz.
    bool Frequency(std::uint64_t& hz, std::string& why);
    // What the tuner hears now.
    bool Hear(Signal& signal, std::string& why);
    // Mono or stereo (VIDIOC_S_TUNER's audmode); Other is refused.
    bool SetAudMode(AudMode mode, std::string& why);

private:
    int Ioctl(unsigned long request, void* argument) const;
    // A failure of this kind with errno's text: false, said once.
    bool Fail(const char* kind, const std::string& what, std::string& why);
    void Note(const char* kind, const std::string& what, std::string& why);
    bool ReadTuner(v4l2_tuner& tuner, std::string& why);

    driver::SysCalls sys_;
    std::string device_;
    int fd_ = -1;
    Info info_;
    std::set<std::string> said_;
};

// The radio node to use: configured ([Radio] Device=) as it is when given;
// else the radio receiver of the card that video (the picture's node, such as
// /dev/video0 or a link to it) belongs to, found in sysfs under root ("/"
// but for tests): /sys/class/video4linux/videoN/device is the card, and its
// video4linux/ folder holds its nodes; of those named radioN the first whose
// QUERYCAP says it is a tuner (a card may have a transmitter beside it, as
// vivid does), or one that cannot be opened to ask (Open will say why).
// "/dev/radioN"; empty with the reason when the card has none.
std::string FindRadioNode(const driver::SysCalls& sys, const std::string& root, const std::string& configured,
                          const std::string& video, std::string& why);

}  // namespace rastel
