#include "picture/deinterlace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace rastel {

namespace {

// Motion as a component's change between the fields of one parity: up to
// the first a pixel is still (a tuner's noise stays below it), from the
// first and the range above it it moved, and between them the woven and the
// interpolated values are mixed, so that the edge of a moving thing does not
// flicker between the two.
constexpr int kStillBelow = 8;
constexpr int kMixShift = 4;
constexpr int kMixRange = 1 << kMixShift;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<DeinterlaceMode> DeinterlaceModeNamed(std::string_view name) {
    for (DeinterlaceMode mode : {DeinterlaceMode::Bob, DeinterlaceMode::Weave, DeinterlaceMode::Adaptive}) {
        const std::string_view n = DeinterlaceModeName(mode);
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return a == Lower(b); })) {
            return mode;
        }
    }
    return std::nullopt;
}

std::string_view DeinterlaceModeName(DeinterlaceMode mode) {
    switch (mode) {
        case DeinterlaceMode::Bob: return "bob";
        case DeinterlaceMode::Weave: return "weave";
        case DeinterlaceMode::Adaptive: return "adaptive";
    }
    return "bob";
}

void Deinterlacer::Reset() {
    newest_ = -1;
    count_ = 0;
    taken_ = 0;
    whole_ = false;
}

Deinterlacer::Field& Deinterlacer::Push() {
    newest_ = (newest_ + 1) % kKept;
    count_ = std::min(count_ + 1, kKept);
    return fields_[newest_];
}

const Deinterlacer::Field* Deinterlacer::Back(int age) const {
    if (age < 0 || age >= count_) return nullptr;
    return &fields_[(newest_ - age + kKept) % kKept];
}

int Deinterlacer::Take(const RgbFrame& frame) {
    taken_ = 0;
    whole_ = false;
    if (frame.Empty()) return 0;
    const std::size_t row = static_cast<std::size_t>(frame.width) * 3;
    const int h = frame.height;
    const auto fill = [&](bool top, int lines, int frameHeight, auto&& sourceLine) {
        Field& f = Push();
        f.top = top;
        f.width = frame.width;
        f.lines = lines;
        f.frameHeight = frameHeight;
        f.rgb.resize(row * static_cast<std::size_t>(lines));
        for (int j = 0; j < lines; ++j) std::memcpy(&f.rgb[row * j], frame.rgb.data() + row * sourceLine(j), row);
    };
    const int topLines = (h + 1) / 2, bottomLines = h / 2;
    switch (frame.fields) {
        case FieldLayout::Progressive:
            wholeFrame_.width = frame.width;
            wholeFrame_.height = h;
            wholeFrame_.rgb.assign(frame.rgb.begin(), frame.rgb.begin() + static_cast<std::ptrdiff_t>(row * h));
            whole_ = true;
            return taken_ = 1;
        case FieldLayout::TopField:
        case FieldLayout::BottomField:
            fill(frame.fields == FieldLayout::TopField, h, 2 * h, [](int j) { return j; });
            return taken_ = 1;
        case FieldLayout::InterleavedTopFirst:
            fill(true, topLines, h, [](int j) { return 2 * j; });
            if (bottomLines) fill(false, bottomLines, h, [](int j) { return 2 * j + 1; });
            break;
        case FieldLayout::InterleavedBottomFirst:
            if (bottomLines) fill(false, bottomLines, h, [](int j) { return 2 * j + 1; });
            fill(true, topLines, h, [](int j) { return 2 * j; });
            break;
        case FieldLayout::SequentialTopFirst:
            fill(true, topLines, h, [](int j) { return j; });
            if (bottomLines) fill(false, bottomLines, h, [&](int j) { return topLines + j; });
            break;
        case FieldLayout::SequentialBottomFirst:
            if (bottomLines) fill(false, bottomLines, h, [](int j) { return j; });
            fill(true, topLines, h, [&](int j) { return bottomLines + j; });
            break;
    }
    return taken_ = bottomLines ? 2 : 1;
}

void Deinterlacer::Picture(int i, DeinterlaceMode mode, RgbFrame& out) const {
    out.fields = FieldLayout::Progressive;
    if (i < 0 || i >= taken_) {
        out.width = out.height = 0;
        out.rgb.clear();
        return;
    }
    // A progressive frame holds no fields: it is its own picture.
    if (whole_) {
        out.width = wholeFrame_.width;
        out.height = wholeFrame_.height;
        out.rgb = wholeFrame_.rgb;
        return;
    }
    const int age = taken_ - 1 - i;
    const Field* f = Back(age);
    if (!f) return;
    const int w = f->width, h = f->frameHeight;
    const std::size_t row = static_cast<std::size_t>(w) * 3;
    out.width = w;
    out.height = h;
    out.rgb.resize(row * static_cast<std::size_t>(h));
    // The fields it is woven with and compared against, where they are of
    // the parity and size a stream of alternating fields gives; a field
    // lost between them leaves the picture to its own lines.
    const auto matching = [&](int back, bool top) -> const Field* {
        const Field* g = Back(age + back);
        return g && g->top == top && g->width == w && g->frameHeight == h ? g : nullptr;
    };
    const Field* partner = mode == DeinterlaceMode::Bob ? nullptr : matching(1, !f->top);
    const Field* same = mode == DeinterlaceMode::Adaptive && partner ? matching(2, f->top) : nullptr;
    const Field* partnerBefore = same ? matching(3, !f->top) : nullptr;
    const int own = f->top ? 0 : 1;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* o = &out.rgb[row * y];
        if ((y & 1) == own) {
            std::memcpy(o, f->Line(std::min(y >> 1, f->lines - 1)), row);
            continue;
        }
        // The field's own lines above and below this one.
        const int above = y - 1 >= 0 ? std::min((y - 1) >> 1, f->lines - 1) : -1;
        const int below = y + 1 < h && ((y + 1) >> 1) < f->lines ? (y + 1) >> 1 : -1;
        const std::uint8_t* a = f->Line(above >= 0 ? above : below);
        const std::uint8_t* b = f->Line(below >= 0 ? below : above);
        const int jo = y >> 1;
        const std::uint8_t* woven = partner && jo < partner->lines ? partner->Line(jo) : nullptr;
        if (woven && mode == DeinterlaceMode::Weave) {
            std::memcpy(o, woven, row);
            continue;
        }
        if (!woven || !partnerBefore || jo >= partnerBefore->lines) {
            for (std::size_t k = 0; k < row; ++k) o[k] = static_cast<std::uint8_t>((a[k] + b[k] + 1) >> 1);
            continue;
        }
        const std::uint8_t* a2 = same->Line(above >= 0 ? above : below);
        const std::uint8_t* b2 = same->Line(below >= 0 ? below : above);
        const std::uint8_t* woven3 = partnerBefore->Line(jo);
        // Byte by byte, each component judged on its own change, so that
        // the compiler does many at once: a field's time for the whole
        // picture would otherwise go on this.
        for (std::size_t k = 0; k < row; ++k) {
            const int moved = std::max({std::abs(a[k] - a2[k]), std::abs(b[k] - b2[k]), std::abs(woven[k] - woven3[k])});
            const int mix = std::clamp(moved - kStillBelow, 0, kMixRange);
            const int interpolated = (a[k] + b[k] + 1) >> 1;
            o[k] = static_cast<std::uint8_t>((woven[k] * (kMixRange - mix) + interpolated * mix + kMixRange / 2) >> kMixShift);
        }
    }
}

}  // namespace rastel
