#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "picture/frame.h"

namespace rastel {

// How the two fields of a frame become pictures, one a field:
// bob: each field alone, its missing lines from its own above and below
// (no combing, half the lines' detail, the default);
// weave: each field with the one before it (every line's detail, combs
// where something moves: for still pictures);
// adaptive: woven where a pixel did not move between the fields of the same
// parity, interpolated where it did.
enum class DeinterlaceMode { Bob, Weave, Adaptive };

// "bob", "weave", "adaptive", as Deinterlace= in [Picture] names them (case
// does not matter); nothing for any other name.
std::optional<DeinterlaceMode> DeinterlaceModeNamed(std::string_view name);
std::string_view DeinterlaceModeName(DeinterlaceMode mode);

// Splits each frame into its fields in the order the frame's layout says
// they were taken, and makes a whole picture of each, with the fields
// before it where the mode weaves. Holds the last few fields, so one
// deinterlacer serves one stream of frames.
class Deinterlacer {
public:
    // Takes a frame's fields: how many pictures it gives, two for a frame
    // of two fields, one for a single field or a progressive frame, none
    // for an empty one.
    int Take(const RgbFrame& frame);
    // The i-th of them (0 the earlier in time) as a whole, progressive picture.
    void Picture(int i, DeinterlaceMode mode, RgbFrame& out) const;
    // A new stream: no field before the next one is woven with it.
    void Reset();

private:
    struct Field {
        bool top = true;
        int width = 0, lines = 0;
        int frameHeight = 0;  // the picture's lines it belongs in
        std::vector<std::uint8_t> rgb;
        const std::uint8_t* Line(int j) const { return &rgb[static_cast<std::size_t>(j) * width * 3]; }
    };
    static constexpr int kKept = 5;  // a field, the three it is compared with, and the one taken after it
    Field& Push();
    const Field* Back(int age) const;  // 0 the newest field taken

    Field fields_[kKept];
    int newest_ = -1;
    int count_ = 0;
    int taken_ = 0;  // pictures the last frame gave
    bool whole_ = false;  // the last frame was one moment
    RgbFrame wholeFrame_;
};

}  // namespace rastel
