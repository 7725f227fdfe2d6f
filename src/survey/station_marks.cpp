/*
 * Picks a station's band-map colour: the not-pictured mark unless a picture was taken, then one
 * mark per picture class.
 */
#include "survey/station_marks.h"

namespace rastel {

MarkColour StationMark(const SurveyStation& s) {
    if (!s.pictured) return kMarkNotPictured;
    switch (s.picture.kind) {
        case PictureClass::Colour: return kMarkColourPicture;
        case PictureClass::NoColour: return kMarkNoColour;
        case PictureClass::NoPicture: return kMarkNoPicture;
    }
    return kMarkNotPictured;
}

}  // namespace rastel
