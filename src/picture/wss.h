#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/sys_calls.h"

struct vbi_decoder;
struct vbi_event;

namespace rastel {

// What a 625-line broadcast's Wide Screen Signalling says of the picture
// (its group 1, the aspect ratio label): a 4:3 frame filled, a letterbox of
// 14:9 or 16:9 (or wider) in a 4:3 frame, centred or at the top, or a 16:9
// picture squeezed into the frame's width (anamorphic).
enum class WssFormat { Full4x3, Box14x9Centre, Box14x9Top, Box16x9Centre, Box16x9Top, BoxWiderCentre, Protect14x9, Anamorphic16x9 };

// The picture as it is to be shown: width to height, and the part of the
// frame's height that holds it (a letterbox's picture without its bars).
struct PictureAspect {
    int width = 4, height = 3;
    double top = 0, bottom = 1;  // of the frame's height
    // From the broadcast or the user's choice; false: the decoder's own 4:3,
    // which nobody said.
    bool known = false;
    double Ratio() const { return static_cast<double>(width) / height; }
    std::string Name() const { return std::to_string(width) + ":" + std::to_string(height); }
    bool operator==(const PictureAspect&) const = default;
};

// The shape a widescreen television set gives each label: a letterbox is
// zoomed to fill the screen at its own shape, the anamorphic picture
// stretched back to 16:9; 4:3 shot to protect 14:9 is shown whole, at 4:3.
PictureAspect AspectOf(WssFormat format);
// "4:3 full format", "16:9 letterbox, centre" ...
std::string WssFormatName(WssFormat format);

// [Picture] Aspect=: follow the broadcast, or always the one shape.
enum class AspectMode { Automatic, Standard4x3, Wide16x9 };
// "auto", "4:3", "16:9" (as Aspect= takes them); nothing for any other.
std::optional<AspectMode> AspectModeNamed(std::string_view name);
std::string AspectModeName(AspectMode mode);
// The shape to show a frame in, in this mode, with what the broadcast said
// of it (nothing: no signalling read).
PictureAspect ShownAspect(AspectMode mode, std::optional<WssFormat> signalled);

// The card's VBI capture node beside video (its card's vbiN in sysfs under
// root, "/" but for tests) that gives sliced WSS; empty, with the reason,
// when it has none.
std::string FindVbiNode(const driver::SysCalls& sys, const std::string& root, const std::string& video, std::string& why);

// Wide Screen Signalling from line 23 through a VBI node's sliced VBI
// (V4L2_SLICED_WSS_625), read as a television set reads it. libzvbi judges
// each reading: the parity of the label, and the same bits four frames in a
// row before a change is believed, so a misread frame never turns the
// picture. The sliced data itself is taken here: libzvbi's own capture
// takes raw VBI only, and slices it itself. Streamed through mmap buffers
// where the node streams (a node with raw VBI beside the sliced, as vivid's,
// gives raw to read()), else read(). Never waits; never prints.
class WssReader {
public:
    WssReader(driver::SysCalls sys, std::string device);
    ~WssReader();
    WssReader(const WssReader&) = delete;
    WssReader& operator=(const WssReader&) = delete;

    // Open and ask for WSS alone. False, with the reason naming the device.
    bool Start(std::string& why);
    void Stop();
    bool Running() const { return fd_ >= 0; }
    // Reads every frame of sliced data waiting. False, with the reason,
    // when the node has gone; it is stopped then.
    bool Drain(std::string& why);
    // What the broadcast says now; nothing before a label is believed, and
    // once no WSS has come for kLostAfter frames (no signal, or a station
    // that sends none).
    std::optional<WssFormat> Signalled() const { return signalled_; }

    static constexpr int kLostAfter = 25;

    // One frame's WSS bits (nothing: the frame had none), as Drain hands
    // them on; for tests of the judgement without a device.
    void Take(std::optional<std::uint16_t> bits);

private:
    static void Event(vbi_event* event, void* self);
    void NewDecoder();
    bool Fail(std::string& why, const std::string& what);
    // One frame's lines: the WSS bits among them, to Take.
    void Lines(const void* data, std::size_t bytes);

    driver::SysCalls sys_;
    std::string device_;
    int fd_ = -1;
    std::size_t frameBytes_ = 0;
    struct Buffer {
        void* start = nullptr;
        std::size_t length = 0;
    };
    std::vector<Buffer> buffers_;  // streaming; empty: read()
    bool streaming_ = false;
    vbi_decoder* decoder_ = nullptr;
    std::uint64_t frames_ = 0;  // fed to libzvbi, as its clock
    std::uint16_t pending_ = 0;  // the bits libzvbi is judging
    int without_ = 0;           // frames in a row without WSS
    std::optional<WssFormat> signalled_;
};

}  // namespace rastel
