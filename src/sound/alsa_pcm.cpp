// The loop's devices through libasound.
#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "sound/pcm.h"
#include "sound/sound_rules.h"

namespace rastel {

namespace {

// The library's own words on the last failure of this thread: it would
// print them on standard error, and a room of the core never prints.
thread_local std::string lastSaid;

void Keep(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/, const char* fmt, ...) {
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    lastSaid = text;
}

std::string Taken() {
    std::string said;
    said.swap(lastSaid);
    return said;
}

class AlsaPcm final : public Pcm {
public:
    AlsaPcm(snd_pcm_t* pcm, PcmStream stream) : pcm_(pcm), stream_(stream) {}
    ~AlsaPcm() override { snd_pcm_close(pcm_); }

    int Configure(const PcmWanted& wanted, PcmFormat& got, std::string& detail) override {
        snd_pcm_hw_params_t* hw;
        snd_pcm_hw_params_alloca(&hw);
        int e = snd_pcm_hw_params_any(pcm_, hw);
        if (e < 0) return Fail(e, "no configuration", detail);
        if ((e = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
            return Fail(e, "no interleaved access", detail);
        if ((e = snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16_LE)) < 0)
            return Fail(e, "no 16-bit samples (a plughw: device converts them)", detail);
        unsigned channels = wanted.channels;
        if ((e = snd_pcm_hw_params_set_channels_near(pcm_, hw, &channels)) < 0) return Fail(e, "no channels", detail);
        unsigned rate = wanted.rate;
        if (rate == 0) {
            // The card's own rate: a plug device would resample anything asked of it.
            snd_pcm_hw_params_set_rate_resample(pcm_, hw, 0);
            rate = 48000;
            if ((e = snd_pcm_hw_params_set_rate_near(pcm_, hw, &rate, nullptr)) < 0)
                return Fail(e, "no sample rate", detail);
        } else if ((e = snd_pcm_hw_params_set_rate(pcm_, hw, rate, 0)) < 0) {
            return Fail(e, "cannot take " + std::to_string(rate) + " Hz", detail);
        }
        unsigned period = static_cast<unsigned>(wanted.period.count());
        if ((e = snd_pcm_hw_params_set_period_time_near(pcm_, hw, &period, nullptr)) < 0)
            return Fail(e, "no period of " + std::to_string(wanted.period.count()) + " us", detail);
        unsigned buffer = static_cast<unsigned>(wanted.buffer.count());
        if ((e = snd_pcm_hw_params_set_buffer_time_near(pcm_, hw, &buffer, nullptr)) < 0)
            return Fail(e, "no buffer of " + std::to_string(wanted.buffer.count()) + " us", detail);
        if ((e = snd_pcm_hw_params(pcm_, hw)) < 0) return Fail(e, "refuses the configuration", detail);
        snd_pcm_uframes_t periodFrames = 0, bufferFrames = 0;
        snd_pcm_hw_params_get_period_size(hw, &periodFrames, nullptr);
        snd_pcm_hw_params_get_buffer_size(hw, &bufferFrames);
        snd_pcm_hw_params_get_channels(hw, &channels);
        snd_pcm_hw_params_get_rate(hw, &rate, nullptr);
        got = PcmFormat{rate, channels, static_cast<long>(periodFrames), static_cast<long>(bufferFrames)};

        snd_pcm_sw_params_t* sw;
        snd_pcm_sw_params_alloca(&sw);
        if ((e = snd_pcm_sw_params_current(pcm_, sw)) < 0) return Fail(e, "no software configuration", detail);
        snd_pcm_sw_params_set_avail_min(pcm_, sw, periodFrames);
        // Started by Start alone: the loop fills the queue first.
        snd_pcm_uframes_t boundary = 0;
        snd_pcm_sw_params_get_boundary(sw, &boundary);
        snd_pcm_sw_params_set_start_threshold(pcm_, sw, stream_ == PcmStream::Playback ? boundary : 1);
        if ((e = snd_pcm_sw_params(pcm_, sw)) < 0) return Fail(e, "refuses the software configuration", detail);
        return 0;
    }

    int Start() override { return snd_pcm_start(pcm_); }

    int Recover(int /*error*/) override {
        // From an xrun or a suspend alike: prepared again, to be filled
        // and started anew, which resume would not spare.
        snd_pcm_drop(pcm_);
        return snd_pcm_prepare(pcm_);
    }

    int Wait(std::chrono::milliseconds atMost) override {
        return snd_pcm_wait(pcm_, static_cast<int>(atMost.count()));
    }

    long Read(std::int16_t* frames, long count) override {
        return static_cast<long>(snd_pcm_readi(pcm_, frames, static_cast<snd_pcm_uframes_t>(count)));
    }

    long Write(const std::int16_t* frames, long count) override {
        return static_cast<long>(snd_pcm_writei(pcm_, frames, static_cast<snd_pcm_uframes_t>(count)));
    }

    int Delay(long& frames) override {
        snd_pcm_sframes_t d = 0;
        const int e = snd_pcm_delay(pcm_, &d);
        frames = static_cast<long>(d);
        return e;
    }

private:
    int Fail(int error, const std::string& what, std::string& detail) {
        detail = what;
        const std::string said = Taken();
        if (!said.empty()) detail += "; " + said;
        return error;
    }

    snd_pcm_t* pcm_;
    PcmStream stream_;
};

}  // namespace

PcmOpener AlsaOpener() {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(&Keep); });
    return [](const std::string& name, PcmStream stream, int& error, std::string& detail) -> std::unique_ptr<Pcm> {
        snd_pcm_t* pcm = nullptr;
        Taken();
        error = snd_pcm_open(&pcm, name.c_str(),
                             stream == PcmStream::Capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                             SND_PCM_NONBLOCK);
        if (error < 0) {
            detail = Taken();
            return nullptr;
        }
        return std::make_unique<AlsaPcm>(pcm, stream);
    };
}

std::string PcmError(const std::string& device, PcmStream stream, PcmStep step, int error,
                     const std::string& detail) {
    const char* direction = stream == PcmStream::Capture ? "capture" : "playback";
    std::string why = device + " (" + direction + "): ";
    if (step == PcmStep::Open && error == -EBUSY) {
        why += "device busy: another program holds it";
    } else if (step == PcmStep::Open && (error == -ENOENT || error == -ENODEV || error == -ENXIO)) {
        why += "no such sound device";
    } else if (step == PcmStep::Open) {
        why += "cannot be opened";
    } else if (step == PcmStep::Configure) {
        why += "cannot be set up";
    } else if (TroubleOf(error) == PcmTrouble::Gone) {
        why += "the sound device is gone";
    } else {
        why += "the sound stopped";
    }
    why += " (" + std::string(snd_strerror(error));
    if (!detail.empty()) why += "; " + detail;
    return why + ")";
}

}  // namespace rastel
