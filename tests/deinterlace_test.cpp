// Fields, not frames: each frame's fields in the order its layout says, a
// whole picture of each in bob, weave and the motion-adaptive mode, and the
// feed handing on a picture a field.
#include <gtest/gtest.h>

#include <mutex>

#include "moving_bar.h"
#include "picture/deinterlace.h"
#include "picture/feed.h"
#include "picture/sim_picture.h"

namespace rastel {
namespace {

using testing::BarOf;
using testing::Judder;

constexpr int kW = 720, kH = 576;

// The pictures a deinterlacer makes of frames 0..frames-1 of the simulated
// picture drawn as drawn says and labelled as labelled says.
std::vector<RgbFrame> Pictures(FieldLayout drawn, FieldLayout labelled, int frames, DeinterlaceMode mode) {
    Deinterlacer d;
    std::vector<RgbFrame> out;
    const bool single = drawn == FieldLayout::TopField || drawn == FieldLayout::BottomField;
    for (int n = 0; n < frames; ++n) {
        FieldLayout layout = drawn, label = labelled;
        if (single) {  // alternate fields, the one named first
            const bool flip = n % 2 == 1;
            layout = (drawn == FieldLayout::TopField) != flip ? FieldLayout::TopField : FieldLayout::BottomField;
            label = (labelled == FieldLayout::TopField) != flip ? FieldLayout::TopField : FieldLayout::BottomField;
        }
        RgbFrame frame = SimulatedPicture({175.25}, 175.25, kW, single ? kH / 2 : kH, static_cast<std::uint64_t>(n), layout);
        frame.fields = label;
        const int pictures = d.Take(frame);
        for (int i = 0; i < pictures; ++i) {
            out.emplace_back();
            d.Picture(i, mode, out.back());
        }
    }
    return out;
}

std::vector<int> Places(const std::vector<RgbFrame>& pictures) {
    std::vector<int> lefts;
    for (const RgbFrame& p : pictures) lefts.push_back(BarOf(p).even);
    return lefts;
}

TEST(Deinterlace, ModesByTheirNames) {
    EXPECT_EQ(DeinterlaceModeNamed("bob"), DeinterlaceMode::Bob);
    EXPECT_EQ(DeinterlaceModeNamed("Weave"), DeinterlaceMode::Weave);
    EXPECT_EQ(DeinterlaceModeNamed("ADAPTIVE"), DeinterlaceMode::Adaptive);
    EXPECT_EQ(DeinterlaceModeNamed("blend"), std::nullopt);
    EXPECT_EQ(DeinterlaceModeNamed(""), std::nullopt);
    for (DeinterlaceMode m : {DeinterlaceMode::Bob, DeinterlaceMode::Weave, DeinterlaceMode::Adaptive}) {
        EXPECT_EQ(DeinterlaceModeNamed(DeinterlaceModeName(m)), m);
    }
}

// Every layout a decoder's format can say gives two pictures a frame (one a
// field alone), whole, in the order the fields were taken: the bar a step on
// at each. A layout that says the wrong order is caught as judder.
TEST(Deinterlace, TheFieldsComeInTheOrderTheLayoutSays) {
    const struct {
        const char* name;
        FieldLayout drawn, labelled;
        bool judders;
    } cases[] = {
        {"interleaved, top first", FieldLayout::InterleavedTopFirst, FieldLayout::InterleavedTopFirst, false},
        {"interleaved, bottom first", FieldLayout::InterleavedBottomFirst, FieldLayout::InterleavedBottomFirst, false},
        {"sequential, top first", FieldLayout::SequentialTopFirst, FieldLayout::SequentialTopFirst, false},
        {"sequential, bottom first", FieldLayout::SequentialBottomFirst, FieldLayout::SequentialBottomFirst, false},
        {"alternate, top first", FieldLayout::TopField, FieldLayout::TopField, false},
        {"alternate, bottom first", FieldLayout::BottomField, FieldLayout::BottomField, false},
        {"bottom first said to be top first", FieldLayout::InterleavedBottomFirst, FieldLayout::InterleavedTopFirst, true},
        {"top first said to be bottom first", FieldLayout::InterleavedTopFirst, FieldLayout::InterleavedBottomFirst, true},
        {"sequential, bottom first said to be interleaved", FieldLayout::SequentialBottomFirst, FieldLayout::InterleavedTopFirst, true},
    };
    for (const auto& c : cases) {
        const std::vector<RgbFrame> pictures = Pictures(c.drawn, c.labelled, 6, DeinterlaceMode::Bob);
        const bool single = c.drawn == FieldLayout::TopField || c.drawn == FieldLayout::BottomField;
        ASSERT_EQ(pictures.size(), single ? 6u : 12u) << c.name;
        for (const RgbFrame& p : pictures) {
            ASSERT_EQ(p.width, kW) << c.name;
            ASSERT_EQ(p.height, kH) << c.name << ": whole, never a field alone";
            EXPECT_EQ(p.fields, FieldLayout::Progressive) << c.name;
            EXPECT_FALSE(BarOf(p).Combed()) << c.name << ": bob combs nothing";
        }
        const std::string judder = Judder(Places(pictures), kW);
        if (c.judders) {
            EXPECT_NE(judder, "") << c.name << ": the wrong order not caught";
        } else {
            EXPECT_EQ(judder, "") << c.name;
        }
    }
}

// On the moving bar: bob never combs and the bar is a step on at every
// picture; weave combs it (its lines from two moments), each picture the
// field before it woven in; adaptive moves as bob does. On a still picture
// of one-line stripes, weave and adaptive keep every line, bob halves them.
TEST(Deinterlace, BobWeaveAndAdaptiveOnMovingAndStillParts) {
    const struct {
        DeinterlaceMode mode;
        bool combs, keepsStillLines;
    } cases[] = {
        {DeinterlaceMode::Bob, false, false},
        {DeinterlaceMode::Weave, true, true},
        {DeinterlaceMode::Adaptive, false, true},
    };
    RgbFrame stripes{64, 48, std::vector<std::uint8_t>(64 * 48 * 3), FieldLayout::InterleavedTopFirst};
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = &stripes.rgb[(static_cast<std::size_t>(y) * 64 + x) * 3];
            p[0] = p[1] = p[2] = y % 2 ? 200 : 20;
        }
    }
    for (const auto& c : cases) {
        const std::string name(DeinterlaceModeName(c.mode));
        const std::vector<RgbFrame> pictures = Pictures(FieldLayout::InterleavedTopFirst, FieldLayout::InterleavedTopFirst, 5, c.mode);
        ASSERT_EQ(pictures.size(), 10u) << name;
        std::vector<int> places;
        for (std::size_t i = 1; i < pictures.size(); ++i) {  // the first has no field before it to weave
            const testing::BarSeen bar = BarOf(pictures[i]);
            EXPECT_EQ(bar.Combed(), c.combs) << name << ", picture " << i << ": " << bar.even << " and " << bar.odd;
            places.push_back(bar.even);
        }
        if (!c.combs) {
            EXPECT_EQ(Judder(places, kW), "") << name;
        }

        Deinterlacer d;
        RgbFrame picture;
        for (int n = 0; n < 3; ++n) {
            const int count = d.Take(stripes);
            ASSERT_EQ(count, 2) << name;
            for (int i = 0; i < count; ++i) d.Picture(i, c.mode, picture);
        }
        EXPECT_EQ(picture.rgb == stripes.rgb, c.keepsStillLines) << name;
        if (!c.keepsStillLines) {
            EXPECT_EQ(picture.Pixel(10, 20)[0], 200) << name << ": the later, bottom field's lines doubled";
        }
    }
}

// A progressive frame is its own picture; a frame of no lines gives none.
TEST(Deinterlace, AProgressiveFrameIsItsOwnPicture) {
    Deinterlacer d;
    const RgbFrame frame = SimulatedPicture({175.25}, 175.25, 160, 120, 3, FieldLayout::Progressive);
    ASSERT_EQ(d.Take(frame), 1);
    RgbFrame picture;
    d.Picture(0, DeinterlaceMode::Adaptive, picture);
    EXPECT_EQ(picture.rgb, frame.rgb);
    EXPECT_EQ(d.Take(RgbFrame{}), 0);
    d.Picture(0, DeinterlaceMode::Bob, picture);
    EXPECT_TRUE(picture.Empty());
}

// The feed on the simulated card: two pictures a frame, a field period
// apart, in order and numbered, whole; the mode changed while it runs.
TEST(Deinterlace, TheFeedHandsOnAPictureAField) {
    PictureFeed feed(std::make_unique<SimulatedSource>(
        std::vector<double>{175.25}, [] { return SimulatedSource::Tuning{true, 175.25}; }, kW, kH));
    EXPECT_EQ(feed.Deinterlace(), DeinterlaceMode::Bob) << "bob by default";
    std::string why;
    ASSERT_TRUE(feed.Start(nullptr, why)) << why;
    std::vector<SharedShot> shots;
    SharedShot shot;
    while (shots.size() < 12 && feed.WaitFor(0, std::chrono::seconds(5), shot)) shots.push_back(shot);
    ASSERT_EQ(shots.size(), 12u);
    std::vector<int> places;
    std::size_t consecutive = 0;
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const PictureShot& s = *shots[i];
        EXPECT_EQ(s.frame.height, kH);
        EXPECT_EQ(s.mode, DeinterlaceMode::Bob);
        EXPECT_FALSE(BarOf(s.frame).Combed()) << i;
        EXPECT_EQ(s.number, (s.sequence + 1) / 2) << "two pictures a frame";
        EXPECT_EQ(s.field, s.sequence % 2 ? 0 : 1);
        if (i && s.sequence == shots[i - 1]->sequence + 1) {
            ++consecutive;
            EXPECT_EQ((BarOf(s.frame).even - BarOf(shots[i - 1]->frame).even + kW) % kW, SimulatedBarLeft(1, kW))
                << "picture " << s.sequence << ": a field's step on from the one before";
        }
    }
    EXPECT_GE(consecutive, 6u) << "most pictures taken one after the other";

    feed.SetDeinterlace(DeinterlaceMode::Weave);
    const std::uint64_t after = feed.Frames() + 2;
    ASSERT_TRUE(feed.WaitFor(after, std::chrono::seconds(5), shot));
    EXPECT_EQ(shot->mode, DeinterlaceMode::Weave);
    EXPECT_TRUE(BarOf(shot->frame).Combed()) << "woven, the bar combs";
    feed.Stop();
}

}  // namespace
}  // namespace rastel
