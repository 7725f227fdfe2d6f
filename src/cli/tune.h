#pragma once
// tune: its options, what its check makes of them, and the word it shares
// with snapshot.
#include "cli/cli.h"
#include "sound/tuner_audio.h"

namespace rastel::cli {

// tune's word, and snapshot's: a frequency in MHz or a channel's name.
struct TuneWord {
    std::optional<double> mhz;
    int line = 0;      // the channel's line, when the word names one
    std::string note;  // how a number that is also a channel's name was taken
};

inline constexpr CommandOption kSoundOption{"sound", "MODE",
                                            "the sound's mode from now on: auto, mono, stereo, lang1, lang2 or both"};
inline constexpr CommandOption kChannelOption{"channel", "", "the word is a channel's name, even a number (--channel 21)"};
// channel: --channel, which takes the word as a name whatever it is.
bool CheckTuneWord(const Invocation& in, const std::string& word, bool channel, TuneWord& into, std::string& why);
// Tunes as the word asks, from fromMHz (--from) when the tuner's frequency is known.
void TuneAsAsked(const Invocation& in, const TuneWord& word, std::optional<double> fromMHz, Station& station);

// tune --radio: the radio to mhz.
struct RadioTuneTask final : Task {
    double mhz = 0;
    int Run(const Invocation& in) const override;
};

struct TuneTask final : Task {
    bool channel = false;           // --channel
    std::optional<double> fromMHz;  // --from
    std::optional<SoundMode> sound;  // --sound
    TuneWord word;
    int Run(const Invocation& in) const override;
};

}  // namespace rastel::cli
