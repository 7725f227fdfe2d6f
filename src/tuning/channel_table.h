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

// The 132 European channels, sorted by carrier; equal carriers keep the order
// in which they were added.
void BuildChannelTable(TuningState& state);

// The lines of the channel list: an empty line, then every channel's name.
std::vector<std::string> ChannelListLines(const TuningState& state);

// The first channel within 0.1 MHz of f, or 0 (the empty line) when none is.
int MatchingChannelLine(const TuningState& state, double mhz);

// A channel's name as the list shows it, without its carrier: "E5" of "E5 - 175.25".
std::string_view ChannelName(const std::string& line);

// The line of the channel of that name, letters in either case ("se7"); 0
// when the table has none.
int ChannelLineByName(const TuningState& state, std::string_view name);

}  // namespace rastel
