/*
 * Builds the numbered channel list a tuning state holds for one of four broadcast plans, and looks
 * channels up in it by carrier, by step from a frequency and by name. Channels live at indices 1
 * to ChannelCount of state.Channels, with index 0 left for the list's empty line, so a list line
 * and a channel index are the same number. BuildChannelTable must run first: it resets the count,
 * lets the plan's Add functions append in any order, then sorts by carrier so that every lookup
 * can scan in frequency order. Appends stop quietly once kMaxChannels are held.
 */
#include "tuning/channel_table.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/format_freq.h"

namespace rastel {

void AddChannels(TuningState& state, std::string prefix, std::uint8_t firstNumber, double start, double end,
                 double step) {
    // end is included and each carrier sits 1.25 MHz above its start: E from 47 to 61 by 7 gives
    // E2 at 48.25, E3 at 55.25 and E4 at 62.25.
    while (start <= end) {
        if (state.ChannelCount >= static_cast<std::int32_t>(kMaxChannels)) return;  // table is full
        // The count is raised before indexing, so the first channel lands at index 1.
        TChannel& e = state.Channels[++state.ChannelCount];
        e.Freq = start + 1.25;
        // Only one leading '*' goes per pass; "*SE" becomes "SE" on the first pass and stays so.
        if (!prefix.empty() && prefix.front() == '*') prefix.erase(0, 1);
        e.Name = prefix + std::to_string(firstNumber) + " - " + FormatFreq(e.Freq);
        if (e.Name.size() > kMaxChannelName) e.Name.resize(kMaxChannelName);
        start += step;
        ++firstNumber;
        // So a zero, negative or NaN step still adds exactly one channel when start is not above
        // end.
        if (!(step > 0)) return;  // a non-advancing run would never end
    }
}

namespace {

// One channel at exactly this carrier.
void AddChannel(TuningState& state, const std::string& name, double carrier) {
    if (state.ChannelCount >= static_cast<std::int32_t>(kMaxChannels)) return;
    TChannel& e = state.Channels[++state.ChannelCount];
    e.Freq = carrier;
    e.Name = name + " - " + FormatFreq(carrier);
    if (e.Name.size() > kMaxChannelName) e.Name.resize(kMaxChannelName);
}

// Channels first..last, named prefix + number (two digits where asked), the
// first at carrier, each step MHz above the one before.
void AddRun(TuningState& state, const std::string& prefix, int first, int last, double carrier, double step,
            bool twoDigits = false) {
    // The carrier grows with n, so AddRun("H", 1, 19, 303.25, 8, true) gives H01 at 303.25 up to
    // H19 at 447.25.
    for (int n = first; n <= last; ++n, carrier += step) {
        const std::string number = std::to_string(n);
        AddChannel(state, prefix + (twoDigits && n < 10 ? "0" : "") + number, carrier);
    }
}

void AddFrance(TuningState& state) {
    static constexpr double kVhf[] = {47.75, 55.75, 60.5, 63.75};
    for (int i = 0; i < 4; ++i) AddChannel(state, "K0" + std::to_string(i + 1), kVhf[i]);
    AddRun(state, "K", 5, 10, 176, 8, true);
    static constexpr std::pair<const char*, double> kCable[] = {
        {"KB", 116.75}, {"KC", 128.75}, {"KD", 140.75}, {"KE", 159.75}, {"KF", 164.75}};
    for (const auto& [name, carrier] : kCable) AddChannel(state, name, carrier);
    double carrier = 176.75;
    for (char c = 'G'; c <= 'Q'; ++c, carrier += 12) AddChannel(state, std::string("K") + c, carrier);
    AddRun(state, "H", 1, 19, 303.25, 8, true);
    AddRun(state, "", 21, 69, 471.25, 8);
}

void AddAmerica(TuningState& state) {
    // Broadcast.
    AddRun(state, "", 2, 4, 55.25, 6);
    AddRun(state, "", 5, 6, 77.25, 6);
    AddRun(state, "", 7, 13, 175.25, 6);
    AddRun(state, "", 14, 83, 471.25, 6);
    // Cable: 2 to 13 as broadcast, 1 below 5, then the mid, super and
    // hyper bands, 95 to 99 under the FM band's end.
    AddRun(state, "C", 1, 1, 73.25, 6);
    AddRun(state, "C", 2, 4, 55.25, 6);
    AddRun(state, "C", 5, 6, 77.25, 6);
    AddRun(state, "C", 7, 13, 175.25, 6);
    AddRun(state, "C", 14, 22, 121.25, 6);
    AddRun(state, "C", 23, 94, 217.25, 6);
    AddRun(state, "C", 95, 99, 91.25, 6);
    AddRun(state, "C", 100, 125, 649.25, 6);
}

void AddJapan(TuningState& state) {
    AddRun(state, "", 1, 3, 91.25, 6);
    AddRun(state, "", 4, 7, 171.25, 6);
    AddRun(state, "", 8, 12, 193.25, 6);
    AddRun(state, "", 13, 62, 471.25, 6);
}

void AddEurope(TuningState& state) {
    // With start equal to end there is one channel, and the step of 99 only stops the loop: R1 at
    // 49.75, R2 at 59.25.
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
}

}  // namespace

void BuildChannelTable(TuningState& state, ChannelPlan plan) {
    // A plan value outside the four cases leaves the table empty.
    state.ChannelCount = 0;
    switch (plan) {
        case ChannelPlan::Europe: AddEurope(state); break;
        case ChannelPlan::France: AddFrance(state); break;
        case ChannelPlan::America: AddAmerica(state); break;
        case ChannelPlan::Japan: AddJapan(state); break;
    }

    // Stable, like the neighbour-swapping passes it stands for: of two channels
    // on one carrier the one added first stays first (E5 before R6).
    auto first = state.Channels.begin() + 1;
    std::stable_sort(first, first + state.ChannelCount,
                     [](const TChannel& a, const TChannel& b) { return a.Freq < b.Freq; });
}

std::vector<std::string> ChannelListLines(const TuningState& state) {
    std::vector<std::string> lines;
    lines.reserve(state.ChannelCount + 1);
    // The empty first line keeps each channel's line number equal to its index.
    lines.emplace_back();
    for (std::int32_t i = 1; i <= state.ChannelCount; ++i) lines.push_back(state.Channels[i].Name);
    return lines;
}

int MatchingChannelLine(const TuningState& state, double mhz) {
    for (std::int32_t i = 1; i <= state.ChannelCount; ++i) {
        // Scanning in sorted order returns the lowest match, so 175.3 finds E5 rather than R6,
        // both at 175.25.
        if (std::fabs(state.Channels[i].Freq - mhz) < 0.1) return i;
    }
    return 0;
}

int NextChannelLine(const TuningState& state, double mhz, int direction) {
    constexpr double kTuned = 0.5;
    if (direction > 0) {
        for (std::int32_t i = 1; i <= state.ChannelCount; ++i) {
            // In sorted order the first carrier past mhz + 0.5 is also the first of any channels
            // sharing it.
            if (state.Channels[i].Freq > mhz + kTuned) return i;
        }
        return 0;
    }
    for (std::int32_t i = state.ChannelCount; i >= 1; --i) {
        if (state.Channels[i].Freq < mhz - kTuned) {
            while (i > 1 && state.Channels[i - 1].Freq == state.Channels[i].Freq) --i;
            return i;
        }
    }
    return 0;
}

// Without " - ", find gives npos and substr keeps the whole line.
std::string_view ChannelName(const std::string& line) { return std::string_view(line).substr(0, line.find(" - ")); }

int ChannelLineByName(const TuningState& state, std::string_view name) {
    // Only ASCII letters are folded, and only the name part is compared, so "e5" finds E5.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::int32_t line = 1; line <= state.ChannelCount; ++line) {
        const std::string_view n = ChannelName(state.Channels[line].Name);
        if (n.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < n.size() && same; ++i) same = lower(n[i]) == lower(name[i]);
        // Where two names match, the one lower in carrier order wins.
        if (same) return line;
    }
    return 0;
}

}  // namespace rastel
