// The broadcast's Wide Screen Signalling through a fake VBI node behind the
// system-call seam: what each label shows, the judgement against misreads
// and losses, the node's troubles, and the frame scaled to its shape.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>

#include "picture/aspect_image.h"
#include "picture/wss.h"

namespace rastel {
namespace {

// Open always hands back this descriptor, and every other fake call ignores the descriptor it is
// given.
constexpr int kFd = 91;

// One fake VBI node at a time, as the seam's calls are plain functions.
struct FakeVbi {
    // Makes S_FMT fail with EINVAL, so Start meets a node that rejects sliced VBI.
    bool refuse = false;      // S_FMT fails
    bool noWss = false;       // the node takes the format, but without WSS
    // Records the service_set that S_FMT receives, so a test can check what the reader requested.
    std::uint32_t asked = 0;  // the service set asked for
    // Each Fill pops one entry; an empty queue makes Fill fail with EAGAIN, so tests push exactly
    // the frames they mean to be read.
    std::deque<std::optional<std::uint16_t>> frames;  // each read's WSS; nothing: a frame without
    // Once set, every Fill fails with ENODEV, whether reached through read() or DQBUF.
    bool gone = false;
    // Counts Fill attempts, including those that fail, so a Drain that finds nothing still adds
    // one.
    int reads = 0;
    bool streams = false;  // mmap streaming, as vivid's node; else read() alone
    std::vector<std::vector<std::uint8_t>> buffers;
    // Buffer indices given back by QBUF; DQBUF takes them in the same order.
    std::deque<std::uint32_t> queued;
    bool streaming = false;
} vbi;

// Declared ahead so DQBUF can fill a mapped buffer the same way read() fills the caller's.
ssize_t Fill(void* buffer, std::size_t count);

int Open(const char*, int) { return kFd; }
int Close(int) { return 0; }
// QUERYBUF gives buffer i the offset i*4096, so dividing by 4096 recovers the index; any other
// offset makes at() throw.
void* Map(void*, std::size_t, int, int, int, long offset) { return vbi.buffers.at(static_cast<std::size_t>(offset) / 4096).data(); }
int Unmap(void*, std::size_t) { return 0; }
int Ioctl(int, unsigned long request, void* argument) {
    if (request == VIDIOC_QUERYCAP) {
        auto* cap = static_cast<v4l2_capability*>(argument);
        // The node offers either streaming or read(), never both. Each test case below checks
        // afterwards that streaming was turned on only for the streaming node.
        cap->capabilities = V4L2_CAP_SLICED_VBI_CAPTURE | (vbi.streams ? V4L2_CAP_STREAMING : V4L2_CAP_READWRITE);
        return 0;
    }
    if (vbi.streams) {
        auto* b = static_cast<v4l2_buffer*>(argument);
        switch (request) {
            case VIDIOC_REQBUFS:
                // Grants two buffers whatever count was asked for, each sized for 36 sliced lines.
                static_cast<v4l2_requestbuffers*>(argument)->count = 2;
                vbi.buffers.assign(2, std::vector<std::uint8_t>(36 * sizeof(v4l2_sliced_vbi_data)));
                return 0;
            case VIDIOC_QUERYBUF:
                b->length = 36 * sizeof(v4l2_sliced_vbi_data);
                b->m.offset = b->index * 4096;
                return 0;
            case VIDIOC_QBUF: vbi.queued.push_back(b->index); return 0;
            case VIDIOC_STREAMON: vbi.streaming = true; return 0;
            case VIDIOC_STREAMOFF: vbi.streaming = false; return 0;
            case VIDIOC_DQBUF: {
                // Dequeuing before STREAMON, or with nothing queued, fails like a real driver
                // would.
                if (!vbi.streaming || vbi.queued.empty()) return errno = EINVAL, -1;
                const std::uint32_t index = vbi.queued.front();
                // Fill runs before the pop, so a failed fill (EAGAIN or ENODEV, errno left as Fill
                // set it) keeps the buffer queued. The next DQBUF then retries the same index.
                const ssize_t n = Fill(vbi.buffers[index].data(), vbi.buffers[index].size());
                if (n < 0) return -1;
                vbi.queued.pop_front();
                b->index = index;
                b->bytesused = static_cast<std::uint32_t>(n);
                return 0;
            }
            default: break;
        }
    }
    // Every request not handled above reaches here, including any streaming request outside the
    // switch. All but S_FMT fail.
    if (request != VIDIOC_S_FMT) return errno = EINVAL, -1;
    auto* f = static_cast<v4l2_format*>(argument);
    if (vbi.refuse || f->type != V4L2_BUF_TYPE_SLICED_VBI_CAPTURE) return errno = EINVAL, -1;
    vbi.asked = f->fmt.sliced.service_set;
    // The node answers with what it will deliver: WSS_625, or no service at all when noWss is set.
    // io_size is 36 lines.
    f->fmt.sliced.service_set = vbi.noWss ? 0 : V4L2_SLICED_WSS_625;
    f->fmt.sliced.io_size = 36 * sizeof(v4l2_sliced_vbi_data);
    return 0;
}
ssize_t Read(int, void* buffer, std::size_t count) {
    // A streaming node's read() fails, so a reader using read() on it would fail its Drain.
    if (vbi.streams) return errno = EINVAL, -1;  // raw VBI, as vivid's read() gives
    return Fill(buffer, count);
}

ssize_t Fill(void* buffer, std::size_t count) {
    ++vbi.reads;
    if (vbi.gone) return errno = ENODEV, -1;
    if (vbi.frames.empty()) return errno = EAGAIN, -1;
    const std::optional<std::uint16_t> bits = vbi.frames.front();
    vbi.frames.pop_front();
    // As vivid fills a frame: teletext lines around it, then the WSS line.
    auto* lines = static_cast<v4l2_sliced_vbi_data*>(buffer);
    const std::size_t n = count / sizeof(v4l2_sliced_vbi_data);
    std::memset(buffer, 0, count);
    // With the 36-line buffers used here, n is 36; the check only guards smaller buffers.
    if (n < 3) return errno = EINVAL, -1;
    lines[0].id = V4L2_SLICED_TELETEXT_B;
    lines[0].line = 7;
    lines[0].data[0] = 0x07;
    if (bits) {
        lines[1].id = V4L2_SLICED_WSS_625;
        lines[1].line = 23;
        lines[1].data[0] = static_cast<std::uint8_t>(*bits & 0xFF);
        // The 16 bits go low byte first. For example, 0x07 puts 0x07 in data[0] and 0 in data[1].
        lines[1].data[1] = static_cast<std::uint8_t>(*bits >> 8);
    }
    // Always reports three lines' worth of bytes; the third line stays zeroed.
    return static_cast<ssize_t>(3 * sizeof(v4l2_sliced_vbi_data));
}

// Resets the one shared node. A test that sets flags (refuse, noWss) does so after building its
// reader, because building the reader calls this.
driver::SysCalls Fake(bool streams = false) {
    vbi = FakeVbi{};
    vbi.streams = streams;
    driver::SysCalls sys{Open, Ioctl, Close};
    sys.read = Read;
    sys.mmap = Map;
    sys.munmap = Unmap;
    return sys;
}

// Gives "nothing" where no label is believed, so the expected strings can hold both cases.
std::string Said(const std::optional<WssFormat>& f) { return f ? WssFormatName(*f) : "nothing"; }

TEST(Wss, EachLabelIsShownAsAWidescreenSetShowsIt) {
    const struct {
        WssFormat format;
        const char* shape;
        double top, bottom;
    } kCases[] = {
        {WssFormat::Full4x3, "4:3", 0, 1},
        {WssFormat::Protect14x9, "4:3", 0, 1},
        {WssFormat::Box14x9Centre, "14:9", 1.0 / 14, 13.0 / 14},
        {WssFormat::Box14x9Top, "14:9", 0, 12.0 / 14},
        {WssFormat::Box16x9Centre, "16:9", 0.125, 0.875},
        {WssFormat::Box16x9Top, "16:9", 0, 0.75},
        {WssFormat::BoxWiderCentre, "16:9", 0.125, 0.875},
        {WssFormat::Anamorphic16x9, "16:9", 0, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(WssFormatName(c.format));
        const PictureAspect a = AspectOf(c.format);
        EXPECT_EQ(a.Name(), c.shape);
        EXPECT_NEAR(a.top, c.top, 1e-9);
        EXPECT_NEAR(a.bottom, c.bottom, 1e-9);
        EXPECT_TRUE(a.known);
        // Automatic follows the label; 4:3 and 16:9 show the whole frame at theirs.
        EXPECT_EQ(ShownAspect(AspectMode::Automatic, c.format), a);
        // The forced modes ignore the label and always claim the whole frame.
        EXPECT_EQ(ShownAspect(AspectMode::Standard4x3, c.format), (PictureAspect{4, 3, 0, 1, true}));
        EXPECT_EQ(ShownAspect(AspectMode::Wide16x9, c.format), (PictureAspect{16, 9, 0, 1, true}));
    }
    // Nothing signalled: the decoder's own 4:3, which nobody said.
    EXPECT_FALSE(ShownAspect(AspectMode::Automatic, std::nullopt).known);
    // Without a label the shape is still named 4:3, but known is false.
    EXPECT_EQ(ShownAspect(AspectMode::Automatic, std::nullopt).Name(), "4:3");
    // Names round-trip exactly. Matching is case-sensitive and takes no other spelling or 14:9.
    for (const char* name : {"auto", "4:3", "16:9"}) EXPECT_EQ(AspectModeName(*AspectModeNamed(name)), name);
    for (const char* name : {"", "Auto", "16x9", "4/3", "14:9"}) EXPECT_FALSE(AspectModeNamed(name)) << name;
}

// Frames from the node, and what the broadcast is believed to say after
// each (bits: group 1's label in the low nibble, as vivid sends them).
TEST(Wss, ALabelIsBelievedWhenItHoldsAndAMisreadNeverTurnsThePicture) {
    // 0x08, 0x07 and 0x0B each have an odd number of set bits. 0x06 has two, which makes it the
    // even-parity case.
    constexpr std::uint16_t k43 = 0x08, kAna = 0x07, kBox = 0x0B, kEven = 0x06;
    using F = std::optional<std::uint16_t>;
    const std::string none = "nothing", full = WssFormatName(WssFormat::Full4x3),
                      ana = WssFormatName(WssFormat::Anamorphic16x9), box = WssFormatName(WssFormat::Box16x9Centre);
    const struct {
        const char* name;
        std::vector<F> frames;
        std::vector<std::string> believed;  // after each frame
    } kCases[] = {
        {"4:3 believed at its fourth frame", {k43, k43, k43, k43, k43}, {none, none, none, full, full}},
        {"a single 16:9 frame amid 4:3 is a misread",
         {k43, k43, k43, k43, kAna, k43, k43},
         {none, none, none, full, full, full, full}},
        {"a label of even parity is a misread however long it holds",
         {k43, k43, k43, k43, kEven, kEven, kEven, kEven, kEven},
         {none, none, none, full, full, full, full, full, full}},
        {"a change held four frames turns it",
         {k43, k43, k43, k43, kAna, kAna, kAna, kAna, kBox, kBox, kBox, kBox},
         {none, none, none, full, full, full, full, ana, ana, ana, ana, box}},
        {"interrupted before it holds, a change starts its count again",
         {k43, k43, k43, k43, kAna, kAna, kAna, k43, kAna, kAna, kAna, kAna},
         {none, none, none, full, full, full, full, full, full, full, full, ana}},
    };
    for (const auto& c : kCases) {
      // Each sequence runs over both the read() path and the mmap streaming path, and must give
      // the same beliefs on each.
      for (const bool streams : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (streams ? ", streamed" : ", read"));
        WssReader reader(Fake(streams), "/dev/vbi0");
        std::string why;
        ASSERT_TRUE(reader.Start(why)) << why;
        ASSERT_EQ(c.frames.size(), c.believed.size());
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            // One frame is queued per Drain. Drain takes it, then meets EAGAIN and still returns
            // true.
            vbi.frames.push_back(c.frames[i]);
            ASSERT_TRUE(reader.Drain(why)) << why;
            EXPECT_EQ(Said(reader.Signalled()), c.believed[i]) << "after frame " << i + 1;
        }
        EXPECT_EQ(vbi.streaming, streams);
      }
    }
}

TEST(Wss, WithoutSignallingForASecondTheLabelNoLongerHolds) {
    WssReader reader(Fake(), "/dev/vbi0");
    std::string why;
    ASSERT_TRUE(reader.Start(why)) << why;
    for (int i = 0; i < 5; ++i) vbi.frames.push_back(std::uint16_t{0x07});
    // kLostAfter-1 frames without WSS are not yet enough to drop the label.
    for (int i = 0; i < WssReader::kLostAfter - 1; ++i) vbi.frames.push_back(std::nullopt);
    ASSERT_TRUE(reader.Drain(why));
    EXPECT_EQ(reader.Signalled(), WssFormat::Anamorphic16x9);
    vbi.frames.push_back(std::nullopt);
    ASSERT_TRUE(reader.Drain(why));
    EXPECT_EQ(reader.Signalled(), std::nullopt);
    // When it comes back it is judged afresh, and believed as before.
    for (int i = 0; i < 4; ++i) vbi.frames.push_back(std::uint16_t{0x07});
    ASSERT_TRUE(reader.Drain(why));
    EXPECT_EQ(reader.Signalled(), WssFormat::Anamorphic16x9);
}

TEST(Wss, TheNodeIsAskedForWssAloneAndItsTroublesNameIt) {
    for (const bool streams : {false, true}) {
        SCOPED_TRACE(streams ? "streamed" : "read");
        WssReader reader(Fake(streams), "/dev/vbi3");
        std::string why;
        ASSERT_TRUE(reader.Start(why)) << why;
        // Only WSS_625 is requested, with no other service bits.
        EXPECT_EQ(vbi.asked, V4L2_SLICED_WSS_625);
        // Nothing waiting: Drain returns at once, having read once.
        ASSERT_TRUE(reader.Drain(why));
        EXPECT_EQ(vbi.reads, 1);
        // From here every read or DQBUF fails with ENODEV. Drain must then report the path and
        // stop the reader.
        vbi.gone = true;
        EXPECT_FALSE(reader.Drain(why));
        EXPECT_EQ(why, "/dev/vbi3: the device is gone");
        EXPECT_FALSE(reader.Running());
    }
    {
        WssReader reader(Fake(), "/dev/vbi3");
        vbi.refuse = true;
        std::string why;
        EXPECT_FALSE(reader.Start(why));
        // rfind at position 0 checks only the prefix; the errno text after it is not compared.
        EXPECT_EQ(why.rfind("/dev/vbi3: refuses sliced VBI: ", 0), 0u) << why;
        EXPECT_FALSE(reader.Running());
    }
    {
        WssReader reader(Fake(), "/dev/vbi3");
        vbi.noWss = true;
        std::string why;
        EXPECT_FALSE(reader.Start(why));
        EXPECT_EQ(why, "/dev/vbi3: gives no WSS");
    }
}

// A 720x576 frame: black bars above and below a 16:9 box, the box red on
// its left half and blue on its right.
RgbFrame Letterboxed() {
    RgbFrame f;
    f.width = 720;
    f.height = 576;
    f.rgb.assign(720 * 576 * 3, 0);
    // Rows 72 to 503 are 432 rows, which is 0.75 of 576: exactly the centred 16:9 box of the table
    // above.
    for (int y = 72; y < 504; ++y) {
        for (int x = 0; x < 720; ++x) {
            std::uint8_t* p = &f.rgb[(static_cast<std::size_t>(y) * 720 + x) * 3];
            (x < 360 ? p[0] : p[2]) = 200;
        }
    }
    return f;
}

// Widths are 576 lines scaled to each shape in square pixels: 576*4/3 = 768, 576*16/9 = 1024, and
// 576*14/9 = 896.
TEST(Wss, TheFrameIsStoredAtItsShapeInSquarePixels) {
    const RgbFrame frame = Letterboxed();
    const struct {
        const char* name;
        PictureAspect aspect;
        int width;
        bool bars;  // the letterbox's black bars still in it
    } kCases[] = {
        {"4:3", {4, 3, 0, 1, true}, 768, true},
        {"16:9 anamorphic", AspectOf(WssFormat::Anamorphic16x9), 1024, true},
        {"16:9 letterbox, zoomed", AspectOf(WssFormat::Box16x9Centre), 1024, false},
        {"14:9 letterbox", AspectOf(WssFormat::Box14x9Centre), 896, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const RgbFrame out = AtAspect(frame, c.aspect);
        ASSERT_EQ(out.width, c.width);
        ASSERT_EQ(out.height, 576);
        ASSERT_EQ(out.rgb.size(), static_cast<std::size_t>(c.width) * 576 * 3);
        // A black pixel a quarter of the way across the top row shows that the letterbox's bars
        // were kept.
        const std::uint8_t* top = out.Pixel(out.width / 4, 0);
        EXPECT_EQ(top[0] == 0 && top[2] == 0, c.bars);
        // The box's halves where they belong, its edge in the middle.
        EXPECT_EQ(out.Pixel(out.width / 2 - 3, 288)[0], 200);
        EXPECT_EQ(out.Pixel(out.width / 2 + 2, 288)[2], 200);
        EXPECT_EQ(out.Pixel(out.width / 2 + 2, 288)[0], 0);
    }
    // An empty frame in gives an empty frame out, whatever the shape.
    EXPECT_TRUE(AtAspect(RgbFrame{}, {16, 9, 0, 1, true}).Empty());
}

}  // namespace
}  // namespace rastel
