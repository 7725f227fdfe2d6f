// The picture's class from its frames, the simulated picture by vivid's rule,
// and PNG encoding.
#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <mutex>

#include "picture/feed.h"
#include "picture/png_file.h"
#include "picture/quality.h"
#include "picture/sim_picture.h"

namespace rastel {
namespace {

TEST(Picture, TheSimulatedPictureIsClassedByVividsRule) {
    const std::vector<double> stations{175.25, 471.25};
    const struct {
        double tuned;
        PictureClass kind;
    } cases[] = {
        {175.25, PictureClass::Colour},    {175.5, PictureClass::Colour},     {175.0, PictureClass::Colour},
        {175.75, PictureClass::NoColour},  {174.5, PictureClass::NoColour},   {176.25, PictureClass::NoColour},
        {176.5, PictureClass::NoPicture},  {300.0, PictureClass::NoPicture},  {471.25, PictureClass::Colour},
    };
    for (const auto& c : cases) {
        for (std::uint64_t frame : {0u, 1u, 7u}) {
            for (const auto& [w, h] : {std::pair{720, 576}, std::pair{160, 120}}) {
                const PictureQuality q = JudgePicture(SimulatedPicture(stations, c.tuned, w, h, frame));
                EXPECT_EQ(q.kind, c.kind) << c.tuned << " MHz, frame " << frame << ", " << w << "x" << h << ": chroma "
                                          << q.chroma << ", noise " << q.noise;
            }
        }
    }
    EXPECT_EQ(PictureClassName(PictureClass::Colour), "colour picture");
    EXPECT_EQ(PictureClassName(PictureClass::NoColour), "picture without colour");
    EXPECT_EQ(PictureClassName(PictureClass::NoPicture), "no picture");
}

TEST(Picture, TheBarsAreVividsAndTheNoiseMoves) {
    const RgbFrame bars = SimulatedPicture({175.25}, 175.25, 720, 576, 0);
    for (int bar = 0; bar < 8; ++bar) {
        const std::uint8_t* p = bars.Pixel(bar * 90 + 45, 288);
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}),
                  (std::vector<int>{kColourBars[bar][0], kColourBars[bar][1], kColourBars[bar][2]}))
            << "bar " << bar;
    }
    const RgbFrame grey = SimulatedPicture({175.25}, 175.75, 720, 576, 0);
    for (int x = 0; x < 720; x += 45) {
        const std::uint8_t* p = grey.Pixel(x, 100);
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << x;
    }
    EXPECT_NE(SimulatedPicture({}, 300, 64, 48, 1).rgb, SimulatedPicture({}, 300, 64, 48, 2).rgb);
}

// Frames that no tuner position gives: the decoder's own blank screens and
// broken sizes are no picture, never a crash.
TEST(Picture, FlatAndBrokenFramesAreNoPicture) {
    RgbFrame black{64, 48, std::vector<std::uint8_t>(64 * 48 * 3, 0)};
    RgbFrame blue{64, 48, {}};
    for (int i = 0; i < 64 * 48; ++i) blue.rgb.insert(blue.rgb.end(), {0, 0, 255});
    RgbFrame shortData{64, 48, std::vector<std::uint8_t>(10, 0)};
    for (const RgbFrame* f : {&black, &blue, &shortData}) EXPECT_EQ(JudgePicture(*f).kind, PictureClass::NoPicture);
    EXPECT_EQ(JudgePicture(RgbFrame{}).kind, PictureClass::NoPicture);
}

TEST(Picture, APngHoldsTheFrame) {
    const RgbFrame bars = SimulatedPicture({175.25}, 175.25, 160, 120, 0);
    const std::vector<std::uint8_t> png = EncodePng(bars);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png_sig_cmp(png.data(), 0, 8), 0);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
    EXPECT_EQ(image.width, 160u);
    EXPECT_EQ(image.height, 120u);
    EXPECT_EQ(back, bars.rgb);
    std::string why;
    EXPECT_TRUE(EncodePng(RgbFrame{}, &why).empty());
    EXPECT_EQ(why, "no picture to write");
}

// The simulated card as a face sees it: frames that follow each retune, with
// the decoder's flags by the same rule, and noise before the tuner is set.
TEST(Picture, TheSimulatedFeedFollowsTheTuning) {
    std::mutex mutex;
    SimulatedSource::Tuning tuning;
    PictureFeed feed(std::make_unique<SimulatedSource>(std::vector<double>{175.25}, [&] {
        const std::lock_guard lock(mutex);
        return tuning;
    }, 160, 120));
    std::string why;
    ASSERT_TRUE(feed.Start(nullptr, why)) << why;
    const struct {
        const char* name;
        SimulatedSource::Tuning tuning;
        PictureClass kind;
        bool signal, colour;
    } cases[] = {
        {"never tuned", {false, 0}, PictureClass::NoPicture, false, false},
        {"on the carrier", {true, 175.25}, PictureClass::Colour, true, true},
        {"half a MHz off", {true, 175.75}, PictureClass::NoColour, true, false},
        {"off every station", {true, 471.25}, PictureClass::NoPicture, false, false},
        {"back on it", {true, 175.3}, PictureClass::Colour, true, true},
    };
    SharedShot shot;
    for (const auto& c : cases) {
        ASSERT_TRUE(feed.WaitFor(1, std::chrono::seconds(5), shot)) << c.name;
        {
            const std::lock_guard lock(mutex);
            tuning = c.tuning;
        }
        // The frame being made as the tuning changed may show the old one.
        const std::uint64_t after = shot->number + 2;
        ASSERT_TRUE(feed.WaitFor(after, std::chrono::seconds(5), shot)) << c.name;
        EXPECT_EQ(shot->quality.kind, c.kind) << c.name;
        EXPECT_EQ(shot->frame.width, 160) << c.name;
        EXPECT_TRUE(shot->decoder.known) << c.name;
        EXPECT_EQ(shot->decoder.signal, c.signal) << c.name;
        EXPECT_EQ(shot->decoder.horizontalLock, c.signal) << c.name;
        EXPECT_EQ(shot->decoder.colour, c.colour) << c.name;
    }
    EXPECT_TRUE(feed.Lost().empty());
    feed.Stop();
    EXPECT_FALSE(feed.Running());
}

// Takers share each frame and the feed never writes one it has handed on:
// a shot held stays as it was while newer ones come (the feed fills the
// buffers of shots no one holds). The screen's words are made only while a
// taker that draws holds a lease.
TEST(Picture, FramesAreSharedNeverWrittenAndScreenWordsOnlyForAScreen) {
    std::atomic<double> tuned{175.25};
    auto feed = std::make_shared<PictureFeed>(std::make_unique<SimulatedSource>(
        std::vector<double>{175.25}, [&] { return SimulatedSource::Tuning{true, tuned.load()}; }, 160, 120));
    std::string why;
    ASSERT_TRUE(feed->Start(nullptr, why)) << why;
    PictureLease survey(feed, nullptr);
    SharedShot held;
    ASSERT_TRUE(survey.WaitFor(2, std::chrono::seconds(5), held));
    EXPECT_TRUE(held->xrgb.empty()) << "nothing draws: no screen words";
    const PictureShot copy = *held;
    tuned = 471.25;  // noise from here on: every pixel of later frames differs
    {
        PictureLease screen(feed, nullptr, true);
        SharedShot shown;
        ASSERT_TRUE(screen.WaitFor(held->number + 3, std::chrono::seconds(5), shown));
        EXPECT_EQ(shown->xrgb.size(), 160u * 120u) << "a taker that draws gets them";
        EXPECT_NE(shown->frame.rgb, copy.frame.rgb);
        SharedShot same;
        ASSERT_TRUE(survey.WaitFor(shown->number, std::chrono::seconds(5), same));
        EXPECT_EQ(same.get(), shown.get()) << "one frame for both takers, not a copy each";
    }
    SharedShot later;
    ASSERT_TRUE(survey.WaitFor(held->number + 8, std::chrono::seconds(5), later));
    EXPECT_TRUE(later->xrgb.empty()) << "the screen gone, no more words";
    EXPECT_EQ(held->number, copy.number);
    EXPECT_EQ(held->frame.rgb, copy.frame.rgb) << "the shot held was never written";
    EXPECT_EQ(held->quality.kind, PictureClass::Colour);
}

}  // namespace
}  // namespace rastel
