#pragma once
// What the commands' --radio shares: its options, the radio's band and
// frequencies as the checks read them, opening the radio, and its lines.
#include <chrono>

#include "cli/cli.h"

namespace rastel::cli {

inline constexpr CommandOption kRadioOption{"radio", "", "FM radio instead of television, on the band of [Radio] Band="};
inline constexpr CommandOption kRdsWaitOption{"rds-wait", "SECONDS",
                                              "with --radio, how long to wait for a station's RDS name (default 3, 0: no wait)"};
inline constexpr std::chrono::milliseconds kDefaultRdsWait{3000};

// The band of the settings' [Radio] Band= (CCIR when they cannot be read:
// opening them says why), and "CCIR, 87.5 to 108 MHz".
const RadioBand& RadioBandOf(const Invocation& in);
std::string RadioBandText(const Invocation& in);
// A word of MHz on the radio's band ("95.0", "95.0MHz"); false with why.
bool ReadRadioMhz(const Invocation& in, const std::string& word, const std::string& what, double& mhz, std::string& why);
// --from on the radio's band; false with why.
bool ReadRadioFrom(const Invocation& in, const GivenOptions& given, std::optional<double>& mhz, std::string& why);
// --rds-wait's seconds; false with why.
bool ReadRdsWait(const GivenOptions& given, std::chrono::milliseconds& wait, std::string& why);
// Television's own options of a command, refused with --radio: the first
// of names given, with why.
bool NoTelevisionOptions(const Invocation& in, const GivenOptions& given, std::initializer_list<std::string_view> names,
                         std::string& why);
// --rds-wait without --radio.
bool RdsWaitNeedsRadio(const GivenOptions& given, std::string& why);

// The station with its radio open, left at fromMHz when an earlier command
// left it there. Nothing with the exit code when there is no radio (the
// station said why: 2).
std::unique_ptr<Opened> OpenRadio(const Invocation& in, std::optional<double> fromMHz, int& exitCode);

// The radio where it stands: frequency (MHz; "-" when not known), signal
// (%), stereo, and with rds the name, text and PI that were received;
// --json's object of the same.
void PrintRadio(const Invocation& in, Station& station, const std::optional<RadioSignal>& signal,
                const std::optional<RdsState>* rds = nullptr);
// The exit code after a radio action: interrupted, failed (the station
// said why: 3), or done.
int RadioFinish(const Opened& opened, RemoteTarget::Outcome outcome);

}  // namespace rastel::cli
