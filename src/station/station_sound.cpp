// The station's part of the card's sound: its loop from the card to the
// speakers while a taker holds a lease, and its mute around every change of
// frequency, the card's own too where the bridge reaches it.
#include <fcntl.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "config/config_file.h"
#include "picture/capture.h"
#include "sound/card_finder.h"
#include "station/station.h"
#include "sys/sys_calls.h"

namespace rastel {

namespace {

// How long a tune waits at most for the output to fade out: the ramp and a
// period or two; a loop that takes longer is stalled, and the tune goes on.
constexpr std::chrono::milliseconds kHushWait{250};

}  // namespace

// The loop and what it is muted by, shared by the leases; it knows nothing
// of the station, which may go before the last lease.
class Station::SoundLease::Side {
public:
    Side(SoundSettings settings, PcmOpener opener, const driver::SysCalls* sys)
        : loop_(settings, std::move(opener)), sys_(sys), muted_(settings.muted) {}
    ~Side() {
        loop_.Stop();
        if (fd_ >= 0) {
            if (cardMuted_) SetCardMute(cardWas_);
            sys_->close(fd_);
        }
    }
    Side(const Side&) = delete;
    Side& operator=(const Side&) = delete;

    bool Start(std::string& why) {
        return loop_.Start([this] { Ended(); }, why);
    }
    // The card's mute control on its video node, when the node has one.
    void UseCardMute(const std::string& node) {
        if (!sys_) return;
        const int fd = sys_->open(node.c_str(), O_RDWR | O_NONBLOCK);
        if (fd < 0) return;
        v4l2_queryctrl query{};
        query.id = V4L2_CID_AUDIO_MUTE;
        if (sys_->ioctl(fd, VIDIOC_QUERYCTRL, &query) < 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED)) {
            sys_->close(fd);
            return;
        }
        fd_ = fd;
    }

    void Join(const SoundLease* lease, std::function<void()> ended) {
        const std::lock_guard lock(mutex_);
        takers_.emplace_back(lease, std::move(ended));
    }
    void Leave(const SoundLease* lease) {
        const std::lock_guard lock(mutex_);
        std::erase_if(takers_, [&](const auto& taker) { return taker.first == lease; });
    }

    void SetMuted(bool muted) {
        muted_ = muted;
        if (hushes_ == 0) loop_.SetMuted(muted);
    }
    void SetVolume(int percent) { loop_.SetVolume(percent); }
    // Faded out before the frequency changes, the card muted after that;
    // back in the other order once it has changed.
    void HushBegins() {
        if (hushes_++ != 0) return;
        loop_.SetMuted(true);
        (void)loop_.WaitSilent(kHushWait);
        if (fd_ >= 0) {
            v4l2_control control{V4L2_CID_AUDIO_MUTE, 0};
            cardWas_ = sys_->ioctl(fd_, VIDIOC_G_CTRL, &control) == 0 && control.value != 0;
            cardMuted_ = SetCardMute(true);
        }
    }
    void HushEnds() {
        if (--hushes_ != 0) return;
        if (cardMuted_) {
            SetCardMute(cardWas_);
            cardMuted_ = false;
        }
        loop_.SetMuted(muted_);
    }

    bool Playing() const { return loop_.Running(); }
    // The devices of a loop that has ended, let go; its reason stays.
    void Release() {
        lost_ = loop_.Lost();
        loop_.Stop();
    }
    std::string Lost() const {
        std::string lost = loop_.Lost();
        return lost.empty() ? lost_ : lost;
    }
    SoundStats Stats() const { return loop_.Stats(); }
    unsigned Rate() const { return loop_.Pump().CaptureFormat().rate; }
    // True the first time it is asked after the sound ended.
    bool FirstToSay() { return !said_.exchange(true); }

private:
    bool SetCardMute(bool on) {
        v4l2_control control{V4L2_CID_AUDIO_MUTE, on ? 1 : 0};
        return sys_->ioctl(fd_, VIDIOC_S_CTRL, &control) == 0;
    }
    // On the loop's thread; the takers' own calls, under the lock, so that
    // none is called once its lease is gone.
    void Ended() {
        const std::lock_guard lock(mutex_);
        for (const auto& taker : takers_) {
            if (taker.second) taker.second();
        }
    }

    SoundLoop loop_;
    const driver::SysCalls* sys_;
    int fd_ = -1;
    bool cardMuted_ = false, cardWas_ = false;
    std::string lost_;  // why it ended, once its devices are let go
    bool muted_;
    int hushes_ = 0;  // on the face's thread alone
    std::atomic<bool> said_{false};
    std::mutex mutex_;
    std::vector<std::pair<const SoundLease*, std::function<void()>>> takers_;
};

Station::SoundLease::SoundLease(std::shared_ptr<Side> side, std::function<void()> ended) : side_(std::move(side)) {
    side_->Join(this, std::move(ended));
}

Station::SoundLease::~SoundLease() { side_->Leave(this); }

std::string Station::SoundLease::Lost() const { return side_->Lost(); }
SoundStats Station::SoundLease::Stats() const { return side_->Stats(); }
unsigned Station::SoundLease::Rate() const { return side_->Rate(); }

void Station::SetSoundDevices(PcmOpener opener, const driver::SysCalls* sys, std::string sysfsRoot) {
    soundOpener_ = std::move(opener);
    soundSys_ = sys;
    soundRoot_ = std::move(sysfsRoot);
}

std::unique_ptr<Station::SoundLease> Station::LeaseSound(std::function<void()> ended, std::string& why) {
    // A loop that ended by itself is left to the leases still on it; a new
    // one starts afresh.
    if (std::shared_ptr<SoundLease::Side> open = sound_.lock()) {
        if (open->Playing()) return std::unique_ptr<SoundLease>(new SoundLease(std::move(open), std::move(ended)));
        open->Release();  // its devices, for the new loop to have them
    }
    const auto refused = [&](const std::string& reason) -> std::unique_ptr<SoundLease> {
        why = reason;
        if (why != soundSaid_) Say(Severity::Warning, "no sound: " + why);
        soundSaid_ = why;
        return nullptr;
    };
    SoundSettings sound;
    sound.playback = settings_.speakers.playback;
    sound.volume = SoundVolume();
    sound.muted = soundMuted_;
    if (settings_.speakers.capture) {
        sound.capture = *settings_.speakers.capture;
    } else {
        CardCapture card;
        std::string notFound;
        if (!FindCardCapture(soundRoot_, settings_.picture.device, card, notFound)) {
            return refused(notFound + "; set Capture= in [Sound] of " +
                           settings_.configPath.value_or("~/.config/" + std::string(kAtiVideoIni)) +
                           " to the card's ALSA capture device");
        }
        sound.capture = card.PlugHw();
    }
    static const driver::SysCalls real = driver::RealSysCalls();
    const driver::SysCalls* sys = soundSys_ ? soundSys_ : &real;
    auto side = std::make_shared<SoundLease::Side>(sound, soundOpener_ ? soundOpener_ : AlsaOpener(), sys);
    std::string failed;
    if (!side->Start(failed)) return refused(failed);
    // Through the bridge the kernel drives the card, and its video node
    // has the card's own mute.
    if (settings_.driver == "librastel-v4l2.so") side->UseCardMute(settings_.picture.device);
    soundSaid_.clear();
    sound_ = side;
    return std::unique_ptr<SoundLease>(new SoundLease(std::move(side), std::move(ended)));
}

bool Station::SoundPlaying() const {
    const std::shared_ptr<SoundLease::Side> side = sound_.lock();
    return side && side->Playing();
}

bool Station::SoundEnded() {
    const std::shared_ptr<SoundLease::Side> side = sound_.lock();
    if (!side) return false;
    const std::string lost = side->Lost();
    if (lost.empty()) return false;
    if (side->FirstToSay()) Say(Severity::Warning, "the sound has ended: " + lost + "; tuning goes on without it");
    return true;
}

void Station::SetSoundMuted(bool muted) {
    soundMuted_ = muted;
    if (const std::shared_ptr<SoundLease::Side> side = sound_.lock()) side->SetMuted(muted);
}

int Station::SoundVolume() const { return soundVolumeSet_ ? soundVolume_ : settings_.speakers.volume; }

void Station::SetSoundVolume(int percent) {
    soundVolume_ = std::clamp(percent, 0, 100);
    soundVolumeSet_ = true;
    if (const std::shared_ptr<SoundLease::Side> side = sound_.lock()) side->SetVolume(soundVolume_);
}

Station::Hush::Hush(Station& station) {
    std::shared_ptr<SoundLease::Side> side = station.sound_.lock();
    if (!side) return;
    if (station.SoundEnded()) return;  // said once, and tuning goes on
    side_ = std::move(side);
    side_->HushBegins();
}

Station::Hush::~Hush() {
    if (side_) side_->HushEnds();
}

}  // namespace rastel
