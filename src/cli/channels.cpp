// channels: the channel table, with no tuner needed.
#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>

#include "cli/cli.h"
#include "common/format_freq.h"
#include "tuning/channel_table.h"

namespace rastel::cli {

namespace {

// Holds nothing: everything it prints comes from the invocation's tables when it runs.
struct ChannelsTask final : Task {
    int Run(const Invocation& in) const override;
};

int ChannelsTask::Run(const Invocation& in) const {
    // The tables are read even under -q, so a settings file is still loaded once.
    const TuningState& state = TunerTables(in);  // the standard's channels
    if (in.quiet) return kDone;
    QJsonArray list;
    // Channels are numbered from 1 through ChannelCount inclusive; index 0 is never listed.
    for (std::int32_t i = 1; i <= state.ChannelCount; ++i) {
        const std::string name(ChannelName(state.Channels[i].Name));
        if (in.json) {
            list.append(QJsonObject{{"name", QString::fromStdString(name)}, {"frequency_mhz", JsonMHz(state.Channels[i].Freq)}});
        } else {
            std::string line = name;
            // Short names are padded to four characters so the frequencies line up, e.g. "E2"
            // becomes "E2  "; longer names push their frequency right.
            if (line.size() < 4) line.resize(4, ' ');
            Print(line + " " + FormatFreq(state.Channels[i].Freq) + "\n");
        }
    }
    // One object for the whole table, printed after the loop; an empty table still prints a
    // channels array.
    if (in.json) PrintJson(QJsonObject{{"channels", list}});
    return kDone;
}

// The command takes no words and no options of its own, so the check only refuses stray words.
std::unique_ptr<Task> Check(const Invocation& in, const GivenOptions&, std::string& why) {
    if (!TakesNoWords(in, why)) return nullptr;
    return std::make_unique<ChannelsTask>();
}

}  // namespace

extern const Command kChannels{"channels", "", "the channel table", {}, Check};

}  // namespace rastel::cli
