#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tuning/tuning_state.h"

namespace rastel {

// Appends channels start+1.25, start+step+1.25, ... up to end+1.25, named
// prefix + number + " - " + carrier. A leading "*" is dropped from the prefix.
void AddChannels(TuningState& state, std::string prefix, std::uint8_t firstNumber, double start, double end,
                 double step);

// The channel lists, by where a standard is broadcast: Europe's for B/G,
// D/K and I (the UK's UHF channels are Europe's; Ireland's VHF ones are not
// listed), France's for L and L', the Americas' (US broadcast and cable) for
// M and N, Japan's broadcast channels for NTSC-J. The frequencies are those
// of the published tables xawtv and tvtime use.
enum class ChannelPlan { Europe, France, America, Japan };

// A plan's channels, sorted by carrier; equal carriers keep the order in
// which they were added. Europe's are the FI1216's 132.
//   France: K01-K10, the cable channels KB-KQ, H01-H19, UHF 21-69.
//   America: US broadcast 2-83 as their numbers, US cable 1-125 as C1-C125
//   (the return channels T7-T14 lie below every tuner's range).
//   Japan: broadcast 1-62.
void BuildChannelTable(TuningState& state, ChannelPlan plan = ChannelPlan::Europe);

// The lines of the channel list: an empty line, then every channel's name.
std::vector<std::string> ChannelListLines(const TuningState& state);

// The first channel within 0.1 MHz of f, or 0 (the empty line) when none is.
int MatchingChannelLine(const TuningState& state, double mhz);

// The line of the next channel up (direction > 0) or down from mhz, as a
// television's channel keys go: one whose carrier lies more than 0.5 MHz
// beyond mhz, so that a channel fine-tuned off its carrier counts as the one
// tuned; of channels on one carrier, the first. 0 beyond the last.
int NextChannelLine(const TuningState& state, double mhz, int direction);

// A channel's name as the list shows it, without its carrier: "E5" of "E5 - 175.25".
std::string_view ChannelName(const std::string& line);

// The line of the channel of that name, letters in either case ("se7"); 0
// when the table has none.
int ChannelLineByName(const TuningState& state, std::string_view name);

}  // namespace rastel
