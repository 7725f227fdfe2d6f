#pragma once
#include <string>

#include "tuning/radio_core.h"
#include "tuning/tuning_state.h"

namespace rastel {

// The answer to "\dump_state": what a Hamlib client learns of the receiver when
// it opens the connection (Hamlib's NET rigctl backend reads it line by line),
// for the tuner in use: its range, and its steps (a kernel type's 62.5 kHz
// only); where the tuner has an FM radio (radio), its band as a second
// range in WFM, with the radio's 50 kHz step and its passband.
std::string DumpState(const TuningState& s, const RadioBand* radio = nullptr);

// The answer to "\dump_caps": the same facts as text for people and loggers,
// in the lines rigctld writes, the tuner named.
std::string DumpCaps(const TuningState& s, const RadioBand* radio = nullptr);

// Hamlib's error codes, as "RPRT -<code>" gives them.
namespace rig {
inline constexpr int kOk = 0;
inline constexpr int kInvalid = 1;       // RIG_EINVAL
inline constexpr int kIoError = 6;       // RIG_EIO
// An error of Rastel's own ended the command (the server's log says which),
// or a survey that must keep only stations with a picture lost its picture.
inline constexpr int kInternal = 7;      // RIG_EINTERNAL
inline constexpr int kRejected = 9;      // RIG_ERJCTED
// "Command performed, but ... result not guaranteed": a search or survey
// that STOP, Ctrl-C or the closing window cut short. Hamlib has no code of
// its own for an interrupted command; this is the one its clients read as
// done, but not wholly.
inline constexpr int kCutShort = 10;     // RIG_ETRUNC
inline constexpr int kNotAvailable = 11; // RIG_ENAVAIL
}  // namespace rig

}  // namespace rastel
