// tune: to a frequency or a channel, as the channel list or the scroll bar.
#include "cli/cli.h"
#include "tuning/channel_table.h"

namespace rastel::cli {

namespace {

bool Check(Invocation& in, std::string& why) {
    if (in.words.size() != 1) return why = "tune takes one frequency or channel", false;
    const std::string& what = in.words[0];
    TuningState table;
    BuildChannelTable(table);
    in.tuneLine = ChannelLineByName(table, what);
    if (in.tuneLine) return true;
    in.tuneMHz = Number(what);
    if (!in.tuneMHz) return why = "no such channel: " + what + " (rastelctl channels lists them)", false;
    if (!InTunerRange(*in.tuneMHz)) return why = what + " MHz is outside the tuner's range, 48.25 to 855.25 MHz", false;
    return true;
}

int Run(const Invocation& in) {
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    Station& station = opened->station();
    const TuningState& s = station.State();
    const double target = in.tuneLine ? s.Channels[in.tuneLine].Freq : *in.tuneMHz;
    // Without --from the tuner's frequency is unknown: one message, divider first.
    station.Core().AssumeTuned(in.fromMHz.value_or(target), in.fromMHz.value_or(-1.0));
    if (in.tuneLine) {
        station.PickChannel(in.tuneLine);
    } else {
        station.TuneTo(target);
    }
    PrintTuned(in, s);
    return opened->Finish();
}

}  // namespace

extern const Command kTune{"tune",
                           "FREQ|CHANNEL [--from F]",
                           "tune to MHz (175.25) or a channel (E5, R6, SE7, 21)",
                           {{"from", "FREQ", "where the tuner stands now, MHz: the message's byte order follows it"}},
                           Check,
                           Run};

}  // namespace rastel::cli
