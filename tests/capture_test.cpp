// The capture node through a fake device behind the system-call seam: the
// formats a decoder offers, libv4lconvert's conversion to RGB, the TV input,
// and a device that is busy, has no TV input or vanishes while streaming.
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "picture/capture.h"
#include "picture/feed.h"
#include "picture/quality.h"
#include "picture/sim_picture.h"
#include "moving_bar.h"

namespace rastel {
namespace {

// The descriptor Open hands out; Ioctl answers any other with EBADF.
constexpr int kFd = 77;
constexpr int kW = 720, kH = 576;

// One fake decoder at a time, as the seam's calls are plain functions.
struct FakeDecoder {
    // Index 1 is the tuner input, the one Capture is expected to select.
    std::vector<std::uint32_t> inputTypes{V4L2_INPUT_TYPE_CAMERA, V4L2_INPUT_TYPE_TUNER};
    std::vector<std::uint32_t> formats{V4L2_PIX_FMT_YUYV};
    std::uint32_t status = 0;  // V4L2_IN_ST_* of the TV input
    bool busy = false, vanished = false, grey = false;
    int openErrno = 0;  // open refused with it
    // With 3, three dequeues succeed and the fourth fails with ENODEV.
    int vanishAfter = 0;  // frames before the device vanishes by itself; 0: never
    std::uint32_t field = V4L2_FIELD_INTERLACED;  // the order the driver chooses
    // Set by VIDIOC_TRY_FMT to the field the caller asked for, before SetPix overwrites it with
    // the driver's choice; ~0u until then.
    std::uint32_t asked = ~0u;                    // the order last asked of it (libv4lconvert tries the format)
    v4l2_std_id standard = V4L2_STD_PAL_BG;        // the standard it says it decodes
    // How its frames' fields really lie, each frame drawn afresh with the
    // simulated picture's moving bar; nothing: the same still frame each time.
    std::optional<FieldLayout> moving;
    // A short frame carries a third of its bytes, too few to convert.
    std::function<bool(int)> cut;  // whether frame n (from 1) comes short, as a decoder's losing sync
    // Frames dequeued so far; DQBUF numbers frames and calls cut from this count.
    int dequeued = 0;
    std::uint32_t format = 0;
    int input = -1;
    std::vector<std::vector<std::uint8_t>> buffers;
    std::vector<bool> queued;
    // Mmaps minus munmaps; the tests expect 0 once a capture stops or is lost.
    int mapped = 0;
} decoder;

// A buffer's lines: a field's alone when the fields alternate.
std::uint32_t Lines() { return decoder.field == V4L2_FIELD_ALTERNATE ? kH / 2 : kH; }

// Bytes per buffer for format f: YUYV at 720×576 is 720·576·2 = 829440, and YUV420's 3/2 gives
// 622080; an alternating field halves the lines to 288.
std::uint32_t SizeImage(std::uint32_t f) {
    const std::uint32_t h = Lines();
    switch (f) {
        case V4L2_PIX_FMT_RGB24: return kW * h * 3;
        case V4L2_PIX_FMT_GREY: return kW * h;
        case V4L2_PIX_FMT_YUV420: return kW * h * 3 / 2;
        default: return kW * h * 2;
    }
}
// For YUV420 this is the Y plane's line, one byte a pixel.
std::uint32_t BytesPerLine(std::uint32_t f) {
    return f == V4L2_PIX_FMT_RGB24 ? kW * 3 : f == V4L2_PIX_FMT_GREY || f == V4L2_PIX_FMT_YUV420 ? kW : kW * 2;
}

// vivid's bars in the device's own format (BT.601, full range): frame (or
// field) number of the stream, laid out as layout says.
void Fill(std::vector<std::uint8_t>& out, std::uint32_t f, std::uint64_t number = 0,
          FieldLayout layout = FieldLayout::InterleavedTopFirst) {
    const int lines = static_cast<int>(Lines());
    // The grey flag draws the picture at 175.75 against the station at 175.25; the tests below
    // never set it.
    const RgbFrame bars = SimulatedPicture({175.25}, decoder.grey ? 175.75 : 175.25, kW, lines, number, layout);
    out.assign(SizeImage(f), 0);
    // Integer BT.601 at full range: white (255, 255, 255) gives y = 255, and since each chroma row
    // of factors sums to 0, u = v = 128.
    const auto yuv = [](const std::uint8_t* p, int& y, int& u, int& v) {
        y = (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
        u = std::clamp((-169 * p[0] - 331 * p[1] + 500 * p[2]) / 1000 + 128, 0, 255);
        v = std::clamp((500 * p[0] - 419 * p[1] - 81 * p[2]) / 1000 + 128, 0, 255);
    };
    for (int row = 0; row < lines; ++row) {
        for (int x = 0; x < kW; ++x) {
            const std::uint8_t* p = bars.Pixel(x, row);
            int y, u, v;
            yuv(p, y, u, v);
            const std::size_t i = static_cast<std::size_t>(row) * kW + x;
            switch (f) {
                case V4L2_PIX_FMT_RGB24: std::memcpy(&out[i * 3], p, 3); break;
                case V4L2_PIX_FMT_GREY: out[i] = static_cast<std::uint8_t>(y); break;
                // Packed YUYV: Y at even bytes, then U for even x and V for odd x, each pixel
                // keeping its own chroma rather than the pair's mean.
                case V4L2_PIX_FMT_YUYV: out[i * 2] = y, out[i * 2 + 1] = static_cast<std::uint8_t>(x % 2 ? v : u); break;
                // UYVY puts the chroma byte first and Y second.
                case V4L2_PIX_FMT_UYVY: out[i * 2 + 1] = y, out[i * 2] = static_cast<std::uint8_t>(x % 2 ? v : u); break;
                // Planar 4:2:0: a Y plane of kW·lines bytes, then a U plane and a V plane of a
                // quarter that each; c indexes the 2×2 block, so the block's last pixel drawn sets
                // its chroma.
                case V4L2_PIX_FMT_YUV420: {
                    out[i] = static_cast<std::uint8_t>(y);
                    const std::size_t c = static_cast<std::size_t>(row / 2) * (kW / 2) + x / 2;
                    out[kW * lines + c] = static_cast<std::uint8_t>(u);
                    out[kW * lines + kW * lines / 4 + c] = static_cast<std::uint8_t>(v);
                    break;
                }
            }
        }
    }
}

int Open(const char* path, int) {
    // Only the fake's path opens; any other, /dev/video0 among them, fails with ENOENT.
    if (std::strcmp(path, "/dev/video-fake") != 0) return errno = ENOENT, -1;
    // Lets a test make open fail with a chosen errno, such as EACCES or EBUSY.
    if (decoder.openErrno) return errno = decoder.openErrno, -1;
    return kFd;
}
int Close(int) { return 0; }
// The buffer index is carried in the offset's bits from 20 up, as VIDIOC_QUERYBUF hands out index
// << 20; an index past the buffers fails with EINVAL.
void* Mmap(void*, std::size_t, int, int, int, long offset) {
    const std::size_t index = static_cast<std::size_t>(offset) >> 20;
    if (index >= decoder.buffers.size()) return errno = EINVAL, MAP_FAILED;
    ++decoder.mapped;
    return decoder.buffers[index].data();
}
int Munmap(void*, std::size_t) { return --decoder.mapped, 0; }
// Every poll reports the descriptor readable at once.
int Poll(pollfd* fds, unsigned long, int) { return fds->revents = POLLIN, 1; }

// A pixel format the decoder does not offer falls back to its first; size, field order and
// colorspace are always the decoder's, whatever was asked.
void SetPix(v4l2_format* f) {
    auto& pix = f->fmt.pix;
    if (std::find(decoder.formats.begin(), decoder.formats.end(), pix.pixelformat) == decoder.formats.end()) {
        pix.pixelformat = decoder.formats.front();
    }
    pix.width = kW;
    pix.height = Lines();
    pix.field = decoder.field;
    pix.bytesperline = BytesPerLine(pix.pixelformat);
    pix.sizeimage = SizeImage(pix.pixelformat);
    pix.colorspace = V4L2_COLORSPACE_SMPTE170M;
}

int Ioctl(int fd, unsigned long request, void* arg) {
    if (fd != kFd) return errno = EBADF, -1;
    switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* c = static_cast<v4l2_capability*>(arg);
            *c = {};
            std::strcpy(reinterpret_cast<char*>(c->driver), "fake");
            std::strcpy(reinterpret_cast<char*>(c->card), "fake decoder");
            c->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_TUNER;
            c->capabilities = c->device_caps | V4L2_CAP_DEVICE_CAPS;
            return 0;
        }
        case VIDIOC_ENUMINPUT: {
            auto* in = static_cast<v4l2_input*>(arg);
            // An index past the list ends the enumeration with EINVAL; only the tuner input
            // reports the decoder's status.
            if (in->index >= decoder.inputTypes.size()) return errno = EINVAL, -1;
            in->type = decoder.inputTypes[in->index];
            in->status = in->type == V4L2_INPUT_TYPE_TUNER ? decoder.status : 0;
            std::strcpy(reinterpret_cast<char*>(in->name), in->type == V4L2_INPUT_TYPE_TUNER ? "Television" : "Camera");
            return 0;
        }
        case VIDIOC_S_INPUT: decoder.input = *static_cast<int*>(arg); return 0;
        case VIDIOC_G_INPUT: *static_cast<int*>(arg) = decoder.input; return 0;
        case VIDIOC_S_STD: return 0;
        case VIDIOC_G_STD: *static_cast<v4l2_std_id*>(arg) = decoder.standard; return 0;
        case VIDIOC_ENUM_FMT: {
            auto* f = static_cast<v4l2_fmtdesc*>(arg);
            if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || f->index >= decoder.formats.size()) return errno = EINVAL, -1;
            f->pixelformat = decoder.formats[f->index];
            f->flags = 0;
            std::strcpy(reinterpret_cast<char*>(f->description), "fake");
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto* s = static_cast<v4l2_frmsizeenum*>(arg);
            if (s->index > 0) return errno = EINVAL, -1;
            s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            s->discrete = {kW, kH};
            return 0;
        }
        case VIDIOC_TRY_FMT:
            // Records the field asked before SetPix replaces it with the one the driver takes.
            decoder.asked = static_cast<v4l2_format*>(arg)->fmt.pix.field;
            SetPix(static_cast<v4l2_format*>(arg));
            return 0;
        case VIDIOC_G_FMT: {
            auto* f = static_cast<v4l2_format*>(arg);
            // The format last set, or before any VIDIOC_S_FMT the first one offered.
            f->fmt.pix.pixelformat = decoder.format ? decoder.format : decoder.formats.front();
            SetPix(f);
            return 0;
        }
        case VIDIOC_S_FMT: {
            // A busy device refuses the format, which Capture reports as "is busy".
            if (decoder.busy) return errno = EBUSY, -1;
            auto* f = static_cast<v4l2_format*>(arg);
            SetPix(f);
            decoder.format = f->fmt.pix.pixelformat;
            return 0;
        }
        case VIDIOC_REQBUFS: {
            auto* r = static_cast<v4l2_requestbuffers*>(arg);
            if (decoder.busy) return errno = EBUSY, -1;
            // At most four buffers, each filled with a still frame in the format set at that
            // moment.
            r->count = std::min(r->count, 4u);
            decoder.buffers.assign(r->count, {});
            decoder.queued.assign(r->count, false);
            for (auto& b : decoder.buffers) Fill(b, decoder.format);
            return 0;
        }
        case VIDIOC_QUERYBUF: {
            auto* b = static_cast<v4l2_buffer*>(arg);
            if (b->index >= decoder.buffers.size()) return errno = EINVAL, -1;
            b->length = static_cast<std::uint32_t>(decoder.buffers[b->index].size());
            // Matches the offset Mmap decodes back into the index.
            b->m.offset = b->index << 20;
            return 0;
        }
        case VIDIOC_QBUF: decoder.queued.at(static_cast<v4l2_buffer*>(arg)->index) = true; return 0;
        case VIDIOC_DQBUF: {
            // A vanished device, or one past vanishAfter, answers ENODEV, which Capture reports as
            // the device being gone.
            if (decoder.vanished || (decoder.vanishAfter && decoder.dequeued >= decoder.vanishAfter)) return errno = ENODEV, -1;
            ++decoder.dequeued;
            auto* b = static_cast<v4l2_buffer*>(arg);
            // Hands back the lowest-numbered queued buffer; with none queued the call fails with
            // EAGAIN.
            for (std::size_t i = 0; i < decoder.queued.size(); ++i) {
                if (!decoder.queued[i]) continue;
                decoder.queued[i] = false;
                b->index = static_cast<std::uint32_t>(i);
                // Frames number from 0; with alternating fields even numbers are top fields and
                // odd ones bottom, as the field test expects.
                const std::uint64_t number = static_cast<std::uint64_t>(decoder.dequeued - 1);
                b->field = decoder.field == V4L2_FIELD_ALTERNATE
                               ? static_cast<std::uint32_t>(number % 2 ? V4L2_FIELD_BOTTOM : V4L2_FIELD_TOP)
                               : static_cast<std::uint32_t>(decoder.field);
                // Redrawing with the frame's number moves the bar from frame to frame; under
                // alternating fields each buffer is drawn as its own field alone.
                if (decoder.moving) {
                    FieldLayout drawn = *decoder.moving;
                    if (decoder.field == V4L2_FIELD_ALTERNATE) {
                        drawn = b->field == V4L2_FIELD_TOP ? FieldLayout::TopField : FieldLayout::BottomField;
                    }
                    Fill(decoder.buffers[i], decoder.format, number, drawn);
                }
                b->bytesused = static_cast<std::uint32_t>(decoder.buffers[i].size());
                // Frame n, counted from 1, comes short when cut says so.
                if (decoder.cut && decoder.cut(decoder.dequeued)) b->bytesused /= 3;
                b->flags = 0;
                return 0;
            }
            return errno = EAGAIN, -1;
        }
        case VIDIOC_STREAMON:
        case VIDIOC_STREAMOFF: return 0;
        default: return errno = ENOTTY, -1;
    }
}

// The fake's functions, handed to Capture in place of the system calls.
driver::SysCalls FakeSys() { return {Open, Ioctl, Close, Mmap, Munmap, Poll}; }

// Only the device is set; everything else keeps Capture's defaults, such as the PAL B/G standard.
Capture::Settings Fake() {
    Capture::Settings s;
    s.device = "/dev/video-fake";
    return s;
}

// Each format is taken through conversion to RGB. The centre pixel of each of the eight bars, at x
// = bar·90 + 45 on the middle line (45 for bar 0, 675 for bar 7), must lie within 24 of
// kColourBars in every component.
TEST(Capture, EveryFormatADecoderOffersBecomesRgbBars) {
    const struct {
        std::uint32_t format;
        const char* name;
    } cases[] = {{V4L2_PIX_FMT_YUYV, "YUYV"}, {V4L2_PIX_FMT_UYVY, "UYVY"}, {V4L2_PIX_FMT_RGB24, "RGB24"},
                 {V4L2_PIX_FMT_YUV420, "YUV420, which libv4lconvert converts"}};
    for (const auto& c : cases) {
        decoder = {};
        decoder.formats = {c.format};
        Capture capture(FakeSys(), Fake());
        std::string why;
        ASSERT_TRUE(capture.Start(why)) << c.name << ": " << why;
        EXPECT_EQ(decoder.input, 1) << c.name << ": the TV input, the first of type tuner";
        RgbFrame frame;
        ASSERT_EQ(capture.Take(frame, why), Capture::Taken::Frame) << c.name << ": " << why;
        ASSERT_EQ(frame.width, kW);
        EXPECT_EQ(JudgePicture(frame).kind, PictureClass::Colour) << c.name;
        for (int bar = 0; bar < 8; ++bar) {
            const std::uint8_t* p = frame.Pixel(bar * kW / 8 + kW / 16, kH / 2);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(p[k], kColourBars[bar][k], 24) << c.name << ", bar " << bar << ", component " << k;
            }
        }
        capture.Stop();
        // Stop must unmap every buffer it mapped.
        EXPECT_EQ(decoder.mapped, 0) << c.name << ": every buffer unmapped";
    }
    decoder = {};
    // A grey-only device still streams, and its frames are judged to have no colour.
    decoder.formats = {V4L2_PIX_FMT_GREY};
    Capture grey(FakeSys(), Fake());
    std::string why;
    ASSERT_TRUE(grey.Start(why)) << why;
    RgbFrame frame;
    ASSERT_EQ(grey.Take(frame, why), Capture::Taken::Frame);
    EXPECT_EQ(JudgePicture(frame).kind, PictureClass::NoColour) << "GREY";
}

TEST(Capture, StandardsByTheirNames) {
    // Names are matched regardless of case; an unknown or empty name gives nothing.
    EXPECT_EQ(StandardNamed("PAL-BG"), V4L2_STD_PAL_BG);
    EXPECT_EQ(StandardNamed("pal-dk"), V4L2_STD_PAL_DK);
    EXPECT_EQ(StandardNamed("SECAM-DK"), V4L2_STD_SECAM_DK);
    EXPECT_EQ(StandardNamed("PAL-X"), std::nullopt);
    EXPECT_EQ(StandardNamed(""), std::nullopt);
    EXPECT_EQ(Capture::Settings{}.standard, V4L2_STD_PAL_BG) << "PAL B/G by default";
}

TEST(Capture, TheDecodersFlagsAndItsTroubles) {
    decoder = {};
    // V4L2_IN_ST_COLOR_KILL alone: signal and horizontal lock are reported, colour is not.
    decoder.status = V4L2_IN_ST_COLOR_KILL;
    Capture capture(FakeSys(), Fake());
    std::string why;
    ASSERT_TRUE(capture.Start(why)) << why;
    const Capture::InputStatus s = capture.Status();
    EXPECT_TRUE(s.known && s.signal && s.horizontalLock && !s.colour);
    RgbFrame frame;
    ASSERT_EQ(capture.Take(frame, why), Capture::Taken::Frame);
    decoder.vanished = true;
    // Once the device vanishes, Take reports Gone, streaming ends and every buffer is unmapped.
    EXPECT_EQ(capture.Take(frame, why), Capture::Taken::Gone);
    EXPECT_EQ(why, "/dev/video-fake: the device is gone");
    EXPECT_FALSE(capture.Streaming());
    EXPECT_EQ(decoder.mapped, 0);

    const struct {
        const char* name;
        std::function<void()> make;
        const char* said;
    } troubles[] = {
        {"busy", [] { decoder.busy = true; }, "/dev/video-fake: is busy: another program streams from it"},
        {"no TV input", [] { decoder.inputTypes = {V4L2_INPUT_TYPE_CAMERA}; }, "/dev/video-fake: has no TV input"},
        {"not the user's", [] { decoder.openErrno = EACCES; },
         "/dev/video-fake: permission denied (join the group video: sudo adduser $USER video)"},
        {"held by a driver that allows one", [] { decoder.openErrno = EBUSY; },
         "/dev/video-fake: cannot open: Device or resource busy"},
        {"its card unplugged", [] { decoder.openErrno = ENODEV; },
         "/dev/video-fake: no such device: no capture card, or its driver is not loaded"},
    };
    // Each case fails to start with a message beginning with the expected words, since rfind at 0
    // tests a prefix, and leaves nothing mapped.
    for (const auto& t : troubles) {
        decoder = {};
        t.make();
        Capture c(FakeSys(), Fake());
        EXPECT_FALSE(c.Start(why)) << t.name;
        EXPECT_EQ(why.rfind(t.said, 0), 0u) << t.name << ": " << why;
        EXPECT_EQ(decoder.mapped, 0) << t.name;
    }
    // The default settings name /dev/video0, which the fake refuses with ENOENT.
    Capture missing(FakeSys(), Capture::Settings{});
    EXPECT_FALSE(missing.Start(why));
    EXPECT_EQ(why, "/dev/video0: no such device: no capture card, or its driver is not loaded");
}

// Frames that do not convert, as libv4l2 takes them: the first few of a
// stream are forgiven, one bad frame later is dropped, and four in a row end
// the stream with libv4lconvert's own words, said once through the feed.
TEST(Capture, FramesThatDoNotConvert) {
    const struct {
        const char* name;
        std::function<bool(int)> cut;
        const char* taken;  // F a frame, - none, G gone
    } cases[] = {
        {"the first three short", [](int n) { return n <= 3; }, "---FF"},
        {"one short later", [](int n) { return n == 5; }, "FFFF-FF"},
        {"three short in a row later", [](int n) { return n >= 5 && n <= 7; }, "FFFF---FF"},
        {"short from the second on", [](int n) { return n >= 2; }, "F-----G"},
        {"every one short", [](int) { return true; }, "------G"},
    };
    // Take is called once for each expected letter. "every one short": frames 1 to 3 fall in the
    // forgiven start and 4 to 7 are four bad in a row, so the seventh Take reports Gone; in "three
    // short in a row later" frames 5 to 7 are dropped and frame 8 comes through.
    for (const auto& c : cases) {
        decoder = {};
        decoder.cut = c.cut;
        Capture capture(FakeSys(), Fake());
        std::string why;
        ASSERT_TRUE(capture.Start(why)) << why;
        std::string taken;
        for (std::size_t i = 0; i < std::strlen(c.taken); ++i) {
            RgbFrame frame;
            const Capture::Taken t = capture.Take(frame, why);
            taken += t == Capture::Taken::Frame ? 'F' : t == Capture::Taken::None ? '-' : 'G';
        }
        EXPECT_EQ(taken, c.taken) << c.name;
        if (taken.back() == 'G') {
            // libv4lconvert's own error is quoted inside the message.
            EXPECT_EQ(why, "/dev/video-fake: 4 frames in a row did not convert to RGB (v4l-convert: error short yuyv data frame)") << c.name;
            EXPECT_FALSE(capture.Streaming()) << c.name;
            EXPECT_EQ(decoder.mapped, 0) << c.name;
        }
    }

    decoder = {};
    // The feed's thread sees frames 1 and 2 convert and frame 3 onwards come short.
    decoder.cut = [](int n) { return n >= 3; };  // set before the thread starts: the fake has no lock
    PictureFeed feed(std::make_unique<CaptureSource>(FakeSys(), Fake()));
    std::string why;
    ASSERT_TRUE(feed.Start(nullptr, why)) << why;
    SharedShot shot;
    // The shot numbered 2 arrives; nothing after it does, as frames 3 to 6 fail and end the
    // stream.
    ASSERT_TRUE(feed.WaitFor(2, std::chrono::seconds(5), shot));
    EXPECT_FALSE(feed.WaitFor(3, std::chrono::seconds(5), shot)) << "no frame once they stop converting";
    EXPECT_EQ(feed.Lost(), "/dev/video-fake: 4 frames in a row did not convert to RGB (v4l-convert: error short yuyv data frame)");
}

// The feed takes frames on a thread of its own: each is judged there, and
// the device's vanishing ends the frames with its reason, every buffer let go.
TEST(Capture, AFeedFromTheDecoderUntilItVanishes) {
    decoder = {};
    decoder.vanishAfter = 3;  // set before the thread starts: the fake has no lock
    PictureFeed feed(std::make_unique<CaptureSource>(FakeSys(), Fake()));
    std::string why;
    int woken = 0;
    // The callback counts the wakes the feed sends from its thread.
    ASSERT_TRUE(feed.Start([&] { ++woken; }, why)) << why;
    SharedShot shot;
    ASSERT_TRUE(feed.WaitFor(1, std::chrono::seconds(5), shot));
    EXPECT_EQ(shot->quality.kind, PictureClass::Colour);
    EXPECT_TRUE(shot->decoder.known && shot->decoder.signal && shot->decoder.colour);
    // Only three frames are ever dequeued, so no shot numbered 1000 arrives; the wait ends on the
    // loss rather than running out the five seconds.
    EXPECT_FALSE(feed.WaitFor(1000, std::chrono::seconds(5), shot)) << "no frames once the device is gone";
    EXPECT_EQ(feed.Lost(), "/dev/video-fake: the device is gone");
    feed.Stop();
    EXPECT_GE(woken, 2) << "the face is woken for frames and for the loss";
    EXPECT_EQ(decoder.mapped, 0);

    decoder = {};
    // A busy device fails Start at once with the device's message, and no thread is left running.
    decoder.busy = true;
    PictureFeed busy(std::make_unique<CaptureSource>(FakeSys(), Fake()));
    EXPECT_FALSE(busy.Start(nullptr, why));
    EXPECT_EQ(why, "/dev/video-fake: is busy: another program streams from it");
    EXPECT_FALSE(busy.Running());
}

// The fields' order is read from the format the driver chose, never
// assumed: each order a decoder can give, its frames drawn with the moving
// bar as that order lies, comes out of the feed a picture a field, whole,
// the bar a step on at each.
TEST(Capture, TheFieldOrderIsTheFormatsNeverAssumed) {
    // Each case pairs a field order and a standard with the layout its frames should carry: plain
    // interlaced reads top first on PAL and bottom first on NTSC. Alternating buffers are single
    // fields, the second a bottom field of half height.
    const struct {
        const char* name;
        std::uint32_t field;
        v4l2_std_id standard;
        FieldLayout layout;
    } cases[] = {
        {"interlaced on PAL", V4L2_FIELD_INTERLACED, V4L2_STD_PAL_BG, FieldLayout::InterleavedTopFirst},
        {"interlaced on NTSC", V4L2_FIELD_INTERLACED, V4L2_STD_NTSC_M, FieldLayout::InterleavedBottomFirst},
        {"interlaced, top first", V4L2_FIELD_INTERLACED_TB, V4L2_STD_PAL_BG, FieldLayout::InterleavedTopFirst},
        {"interlaced, bottom first", V4L2_FIELD_INTERLACED_BT, V4L2_STD_PAL_BG, FieldLayout::InterleavedBottomFirst},
        {"sequential, top first", V4L2_FIELD_SEQ_TB, V4L2_STD_PAL_BG, FieldLayout::SequentialTopFirst},
        {"sequential, bottom first", V4L2_FIELD_SEQ_BT, V4L2_STD_PAL_BG, FieldLayout::SequentialBottomFirst},
        {"alternate", V4L2_FIELD_ALTERNATE, V4L2_STD_PAL_BG, FieldLayout::TopField},
        {"progressive", V4L2_FIELD_NONE, V4L2_STD_PAL_BG, FieldLayout::Progressive},
    };
    for (const auto& c : cases) {
        decoder = {};
        decoder.field = c.field;
        decoder.standard = c.standard;
        decoder.moving = c.layout;
        {
            // The block ends this Capture before decoder is reset for the feed, so the two never
            // use the fake state at once.
            Capture capture(FakeSys(), Fake());
            std::string why;
            ASSERT_TRUE(capture.Start(why)) << c.name << ": " << why;
            EXPECT_EQ(capture.Field(), c.field) << c.name;
            RgbFrame frame;
            ASSERT_EQ(capture.Take(frame, why), Capture::Taken::Frame) << c.name << ": " << why;
            EXPECT_EQ(frame.fields, c.layout) << c.name;
            ASSERT_EQ(capture.Take(frame, why), Capture::Taken::Frame) << c.name << ": " << why;
            if (c.field == V4L2_FIELD_ALTERNATE) {
                EXPECT_EQ(frame.fields, FieldLayout::BottomField) << c.name << ": the buffer's own field";
                EXPECT_EQ(frame.height, kH / 2) << c.name;
            }
        }
        decoder = {};
        decoder.field = c.field;
        decoder.standard = c.standard;
        decoder.moving = c.layout;
        PictureFeed feed(std::make_unique<CaptureSource>(FakeSys(), Fake()));
        std::string why;
        ASSERT_TRUE(feed.Start(nullptr, why)) << c.name << ": " << why;
        std::vector<int> places;
        SharedShot shot;
        std::uint64_t last = 0;
        // Collects the bar's place in 8 consecutive pictures; every picture must be full height,
        // alternating fields included.
        while (places.size() < 8 && feed.WaitFor(0, std::chrono::seconds(5), shot)) {
            EXPECT_EQ(shot->frame.height, kH) << c.name << ": whole";
            // A gap in the sequence numbers means a picture was missed, and judder is only judged
            // over an unbroken run.
            if (shot->sequence != last + 1) places.clear();  // a picture not seen: start again
            last = shot->sequence;
            places.push_back(testing::BarOf(shot->frame).even);
        }
        feed.Stop();
        ASSERT_EQ(places.size(), 8u) << c.name;
        // A progressive frame is one picture: its bar two fields' steps on.
        EXPECT_EQ(testing::Judder(places, kW, c.layout == FieldLayout::Progressive ? 2 : 1), "") << c.name;
    }
    // An order that says nothing gives no layout; alternating fields take the layout from the
    // buffer's own field.
    EXPECT_EQ(LayoutOfField(V4L2_FIELD_ANY, V4L2_STD_PAL_BG), std::nullopt) << "an order that says nothing";
    EXPECT_EQ(LayoutOfField(V4L2_FIELD_ALTERNATE, V4L2_STD_PAL_BG, V4L2_FIELD_BOTTOM), FieldLayout::BottomField);
}

// The order asked of the driver is the settings' (its own choice unless they
// name one), and the order its frames are read in is the one it took.
TEST(Capture, AsksTheFieldOrderSetAndFollowsTheOneTaken) {
    // Asking nothing sends ANY and follows the driver's INTERLACED; SEQ_BT is asked and taken;
    // INTERLACED_BT is asked but the driver takes INTERLACED, so frames read top first on the
    // default PAL.
    const struct {
        std::uint32_t asked, taken;
        FieldLayout layout;
    } cases[] = {
        {V4L2_FIELD_ANY, V4L2_FIELD_INTERLACED, FieldLayout::InterleavedTopFirst},
        {V4L2_FIELD_SEQ_BT, V4L2_FIELD_SEQ_BT, FieldLayout::SequentialBottomFirst},
        {V4L2_FIELD_INTERLACED_BT, V4L2_FIELD_INTERLACED, FieldLayout::InterleavedTopFirst},
    };
    for (const auto& c : cases) {
        decoder = {};
        decoder.field = c.taken;
        Capture::Settings settings = Fake();
        // Left unset, the settings ask for V4L2_FIELD_ANY, as decoder.asked then shows.
        if (c.asked != V4L2_FIELD_ANY) settings.field = c.asked;
        Capture capture(FakeSys(), settings);
        std::string why;
        ASSERT_TRUE(capture.Start(why)) << why;
        EXPECT_EQ(decoder.asked, c.asked);
        EXPECT_EQ(capture.Field(), c.taken);
        RgbFrame frame;
        ASSERT_EQ(capture.Take(frame, why), Capture::Taken::Frame) << why;
        EXPECT_EQ(frame.fields, c.layout) << "asked " << c.asked << ", taken " << c.taken;
    }
}

}  // namespace
}  // namespace rastel
