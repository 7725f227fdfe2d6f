#include "tuning/channel_table.h"

#include <algorithm>
#include <cmath>

#include "common/format_freq.h"

namespace rastel {

void AddChannels(TuningState& state, std::string prefix, std::uint8_t firstNumber, double start, double end,
                 double step) {
    while (start <= end) {
        if (state.ChannelCount >= static_cast<std::int32_t>(kMaxChannels)) return;  // table is full
        TChannel& e = state.Channels[++state.ChannelCount];
        e.Freq = start + 1.25;
        if (!prefix.empty() && prefix.front() == '*') prefix.erase(0, 1);
        e.Name = prefix + std::to_string(firstNumber) + " - " + FormatFreq(e.Freq);
        if (e.Name.size() > kMaxChannelName) e.Name.resize(kMaxChannelName);
        start += step;
        ++firstNumber;
        if (!(step > 0)) return;  // a non-advancing run would never end
    }
}

void BuildChannelTable(TuningState& state) {
    state.ChannelCount = 0;
    AddChannels(state, "R", 1, 48.5, 48.5, 99);
    AddChannels(state, "R", 2, 58, 58, 99);
    AddChannels(state, "E", 2, 47, 61, 7);
    AddChannels(state, "S0", 1, 68, 82, 7);
    AddChannels(state, "R", 3, 76, 92, 8);
    AddChannels(state, "SE", 2, 111, 167, 7);
    AddChannels(state, "SR", 1, 110, 166, 8);
    AddChannels(state, "E", 5, 174, 223, 7);
    AddChannels(state, "R", 6, 174, 222, 8);
    AddChannels(state, "*SE", 11, 230, 293, 7);
    AddChannels(state, "SR1", 1, 230, 294, 8);
    AddChannels(state, "*S", 21, 302, 462, 8);
    AddChannels(state, "*", 21, 470, 598, 8);
    AddChannels(state, "*", 38, 606, 854, 8);

    // Stable, like the neighbour-swapping passes it stands for: of two channels
    // on one carrier the one added first stays first (E5 before R6).
    auto first = state.Channels.begin() + 1;
    std::stable_sort(first, first + state.ChannelCount,
                     [](const TChannel& a, const TChannel& b) { return a.Freq < b.Freq; });
}

std::vector<std::string> ChannelListLines(const TuningState& state) {
    std::vector<std::string> lines;
    lines.reserve(state.ChannelCount + 1);
    lines.emplace_back();
    for (std::int32_t i = 1; i <= state.ChannelCount; ++i) lines.push_back(state.Channels[i].Name);
    return lines;
}

int MatchingChannelLine(const TuningState& state, double mhz) {
    for (std::int32_t i = 1; i <= state.ChannelCount; ++i) {
        if (std::fabs(state.Channels[i].Freq - mhz) < 0.1) return i;
    }
    return 0;
}

std::string_view ChannelName(const std::string& line) { return std::string_view(line).substr(0, line.find(" - ")); }

int ChannelLineByName(const TuningState& state, std::string_view name) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::int32_t line = 1; line <= state.ChannelCount; ++line) {
        const std::string_view n = ChannelName(state.Channels[line].Name);
        if (n.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < n.size() && same; ++i) same = lower(n[i]) == lower(name[i]);
        if (same) return line;
    }
    return 0;
}

}  // namespace rastel
