#pragma once
#include <string>
#include <string_view>

#include "picture/frame.h"

namespace rastel {

// What a frame shows, judged from its pixels: a picture in colour, a picture
// without colour (a station on the edge of its carrier, a colour killer at
// work), or no picture (noise).
enum class PictureClass { Colour, NoColour, NoPicture };

struct PictureQuality {
    PictureClass kind = PictureClass::NoPicture;
    double chroma = 0;  // 0..1: the mean spread of R, G and B, a colourless picture's is 0
    double noise = 0;   // 0..1: the mean luma difference of a line from the next; noise's is about 1/3
};

// The class's words, as the program shows and writes them: "colour picture",
// "picture without colour", "no picture".
std::string_view PictureClassName(PictureClass kind);
// The class and its figures as the members of a JSON object, three places
// whatever the locale: "picture": "colour picture", "chroma": 0.412,
// "noise": 0.031. Every JSON that carries a picture writes it so.
std::string PictureJsonMembers(const PictureQuality& quality);

// A frame's class and figures. A picture's lines resemble their neighbours,
// noise's do not; colour is what sets R, G and B apart.
PictureQuality JudgePicture(const RgbFrame& frame);

}  // namespace rastel
