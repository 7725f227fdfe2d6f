#pragma once
#include <cstdint>

#include "survey/survey.h"

namespace rastel {

// A station's mark on a band map, by what it showed: what a user looks for
// first is which carriers carry a picture. The window's map, its picture and
// the contact sheet's map all take their colours from here.
struct MarkColour {
    std::uint8_t r, g, b;
};
inline constexpr MarkColour kMarkColourPicture{0, 140, 60};
inline constexpr MarkColour kMarkNoColour{120, 120, 120};
inline constexpr MarkColour kMarkNoPicture{200, 40, 40};
inline constexpr MarkColour kMarkNotPictured{40, 80, 200};  // the survey had no picture to take

MarkColour StationMark(const SurveyStation& station);

}  // namespace rastel
