// Rastel's own capture, picture feed and deinterlacer on a real decoder, for
// the kernel tests, and a measure of combing in its pictures.
//
//   rastel_field_run run DEVICE FIELD MODE COUNT [swapped]
//     asks DEVICE for the field order FIELD (any, interlaced, interlaced-tb,
//     interlaced-bt, seq-tb, seq-bt, alternate), takes COUNT pictures one
//     after another as the feed hands them on, deinterlaced in MODE (bob,
//     weave, adaptive), and says where the moving test pattern stands in
//     each. "swapped" hands the feed each frame with its field order turned
//     round, as a viewer that assumed the wrong one would.
//     First line: "layout LAYOUT[+LAYOUT] WxH" (the frames as Rastel read
//     them, each layout seen, by name), then
//     one line a picture: "FRAME FIELD EVEN ODD", the frame's number in the
//     feed, the field's in the frame (0 the earlier), and the pattern's
//     shift to the right since the first picture (pixels, 0 to width - 1)
//     on the even and on the odd lines of the band measured.
//   rastel_field_run comb FILE.png...
//     one line a file: "FILE ADJACENT APART", the mean absolute difference
//     between neighbouring lines, and between lines two apart, in the band.
//
// The band: lines 60 % to 90 % down the picture, below the text vivid
// writes over its pattern.
#include <png.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "picture/capture.h"
#include "picture/feed.h"
#include "sys/sys_calls.h"

namespace {

using rastel::FieldLayout;
using rastel::RgbFrame;

const char* LayoutName(FieldLayout layout) {
    switch (layout) {
        case FieldLayout::Progressive: return "progressive";
        case FieldLayout::InterleavedTopFirst: return "interleaved-top-first";
        case FieldLayout::InterleavedBottomFirst: return "interleaved-bottom-first";
        case FieldLayout::SequentialTopFirst: return "sequential-top-first";
        case FieldLayout::SequentialBottomFirst: return "sequential-bottom-first";
        case FieldLayout::TopField: return "top-field";
        case FieldLayout::BottomField: return "bottom-field";
    }
    return "?";
}

FieldLayout Swapped(FieldLayout layout) {
    switch (layout) {
        case FieldLayout::InterleavedTopFirst: return FieldLayout::InterleavedBottomFirst;
        case FieldLayout::InterleavedBottomFirst: return FieldLayout::InterleavedTopFirst;
        case FieldLayout::SequentialTopFirst: return FieldLayout::SequentialBottomFirst;
        case FieldLayout::SequentialBottomFirst: return FieldLayout::SequentialTopFirst;
        case FieldLayout::TopField: return FieldLayout::BottomField;
        case FieldLayout::BottomField: return FieldLayout::TopField;
        case FieldLayout::Progressive: return FieldLayout::Progressive;
    }
    return layout;
}

// The capture node as the program has it, noting the layout of the frames
// it gives, and turning their order round when asked.
class Watched final : public rastel::FrameSource {
public:
    Watched(std::unique_ptr<rastel::FrameSource> inner, bool swap) : inner_(std::move(inner)), swap_(swap) {}
    bool Start(std::string& why) override { return inner_->Start(why); }
    void Stop() override { inner_->Stop(); }
    Next Wait(RgbFrame& frame, rastel::DecoderStatus& status, Time& captured, std::string& why,
              std::chrono::milliseconds atMost) override {
        const Next next = inner_->Wait(frame, status, captured, why, atMost);
        if (next == Next::Frame) {
            layout = frame.fields;
            seen.insert(LayoutName(frame.fields));
            width = frame.width, height = frame.height;
            if (swap_) frame.fields = Swapped(frame.fields);
        }
        return next;
    }
    std::chrono::microseconds FieldPeriod() const override { return inner_->FieldPeriod(); }

    // Written on the feed's thread, read once it has stopped.
    FieldLayout layout = FieldLayout::Progressive;
    std::set<std::string> seen;  // the layouts' names
    int width = 0, height = 0;

private:
    std::unique_ptr<rastel::FrameSource> inner_;
    bool swap_;
};

struct Band {
    int first, last;  // lines [first, last)
};
Band BandOf(int height) { return {height * 6 / 10, height * 9 / 10}; }

// The circular shift s (to the right) that best lays lines of parity
// `parity` in the band of `now` over the even lines of `ref`: the least sum
// of absolute differences.
int ShiftOf(const RgbFrame& ref, const RgbFrame& now, int parity) {
    const int w = now.width;
    const Band band = BandOf(now.height);
    std::vector<std::pair<const std::uint8_t*, const std::uint8_t*>> lines;
    for (int y = band.first & ~1; y + 1 < band.last && lines.size() < 4; y += 8) {
        lines.push_back({ref.Pixel(0, y), now.Pixel(0, y + parity)});
    }
    long best = -1;
    int bestShift = 0;
    for (int s = 0; s < w; ++s) {
        long sum = 0;
        for (const auto& [r, n] : lines) {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* a = n + 3 * x;
                const std::uint8_t* b = r + 3 * ((x - s + w) % w);
                sum += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
            }
            if (best >= 0 && sum >= best) break;
        }
        if (best < 0 || sum < best) best = sum, bestShift = s;
    }
    return bestShift;
}

const struct {
    const char* name;
    std::uint32_t field;
} kFields[] = {{"any", V4L2_FIELD_ANY},           {"interlaced", V4L2_FIELD_INTERLACED},
               {"interlaced-tb", V4L2_FIELD_INTERLACED_TB}, {"interlaced-bt", V4L2_FIELD_INTERLACED_BT},
               {"seq-tb", V4L2_FIELD_SEQ_TB},     {"seq-bt", V4L2_FIELD_SEQ_BT},
               {"alternate", V4L2_FIELD_ALTERNATE}};

int Run(int argc, char** argv) {
    if (argc < 6) return std::fputs("usage: rastel_field_run run DEVICE FIELD MODE COUNT [swapped]\n", stderr), 1;
    rastel::Capture::Settings settings;
    settings.device = argv[2];
    bool known = false;
    for (const auto& f : kFields) {
        if (std::strcmp(f.name, argv[3]) == 0) settings.field = f.field, known = true;
    }
    if (!known) return std::fprintf(stderr, "rastel_field_run: no field order %s\n", argv[3]), 1;
    // A field alone is half a frame's lines, as a decoder gives it.
    if (settings.field == V4L2_FIELD_ALTERNATE) settings.height /= 2;
    const auto mode = rastel::DeinterlaceModeNamed(argv[4]);
    if (!mode) return std::fprintf(stderr, "rastel_field_run: no mode %s\n", argv[4]), 1;
    const int count = std::atoi(argv[5]);
    if (count < 2 || count > 200) return std::fputs("rastel_field_run: COUNT is 2 to 200\n", stderr), 1;
    const bool swap = argc > 6 && std::strcmp(argv[6], "swapped") == 0;

    auto watched = std::make_unique<Watched>(
        std::make_unique<rastel::CaptureSource>(rastel::driver::RealSysCalls(), settings), swap);
    Watched& source = *watched;
    auto feed = std::make_shared<rastel::PictureFeed>(std::move(watched));
    feed->SetDeinterlace(*mode);
    std::string why;
    if (!feed->Start(nullptr, why)) return std::fprintf(stderr, "rastel_field_run: %s\n", why.c_str()), 2;
    // Past the first frames, while the stream settles; then every picture
    // in turn, kept until the end so that measuring does not slow the feed.
    std::vector<rastel::SharedShot> shots;
    {
        rastel::PictureLease lease(feed, nullptr);
        rastel::SharedShot shot;
        const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (static_cast<int>(shots.size()) < count && std::chrono::steady_clock::now() < due && lease.Lost().empty()) {
            if (!lease.WaitFor(5, std::chrono::milliseconds(100), shot)) continue;
            if (!shots.empty() && shot->sequence != shots.back()->sequence + 1) {
                // A picture the feed handed on while this one was away: the
                // run starts again, so that every field is seen.
                shots.clear();
            }
            shots.push_back(shot);
        }
        why = lease.Lost();
    }
    feed->Stop();
    if (static_cast<int>(shots.size()) < count) {
        return std::fprintf(stderr, "rastel_field_run: %zu pictures in a row, not %d%s%s\n", shots.size(), count,
                            why.empty() ? "" : ": ", why.c_str()), 3;
    }
    std::string layouts;
    for (const std::string& name : source.seen) layouts += (layouts.empty() ? "" : "+") + name;
    std::printf("layout %s %dx%d\n", layouts.c_str(), source.width, source.height);
    const RgbFrame& ref = shots.front()->frame;
    for (const rastel::SharedShot& s : shots) {
        std::printf("%llu %d %d %d\n", static_cast<unsigned long long>(s->number), s->field, ShiftOf(ref, s->frame, 0),
                    ShiftOf(ref, s->frame, 1));
    }
    return 0;
}

int Comb(int argc, char** argv) {
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, argv[i])) {
            std::fprintf(stderr, "rastel_field_run: %s: %s\n", argv[i], image.message);
            status = 2;
            continue;
        }
        image.format = PNG_FORMAT_RGB;
        RgbFrame f;
        f.width = static_cast<int>(image.width);
        f.height = static_cast<int>(image.height);
        f.rgb.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, f.rgb.data(), 0, nullptr)) {
            std::fprintf(stderr, "rastel_field_run: %s: %s\n", argv[i], image.message);
            status = 2;
            continue;
        }
        const Band band = BandOf(f.height);
        double adjacent = 0, apart = 0;
        long n = 0;
        for (int y = band.first; y + 2 < band.last; ++y) {
            const std::uint8_t *a = f.Pixel(0, y), *b = f.Pixel(0, y + 1), *c = f.Pixel(0, y + 2);
            for (int k = 0; k < 3 * f.width; ++k, ++n) {
                adjacent += std::abs(a[k] - b[k]);
                apart += std::abs(a[k] - c[k]);
            }
        }
        std::printf("%s %.2f %.2f\n", argv[i], n ? adjacent / n : 0.0, n ? apart / n : 0.0);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return Run(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "comb") == 0) return Comb(argc, argv);
    std::fputs("usage: rastel_field_run run DEVICE FIELD MODE COUNT [swapped] | comb FILE.png...\n", stderr);
    return 1;
}
