#pragma once
#include <linux/videodev2.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/frame.h"
#include "sys/sys_calls.h"

struct v4lconvert_data;

namespace rastel {

// A V4L2 capture node: the card's video decoder behind the tuner. It picks the
// TV input (the first of type tuner unless one is given), sets the standard,
// lets libv4lconvert choose a format it can turn into RGB, streams with mmap
// buffers, and hands out each frame converted. It reaches the device only
// through the system-call seam, so tests give it a fake one. It never prints:
// what goes wrong is its return value's reason.
// "PAL-BG", "PAL-DK", "PAL-I", "PAL", "SECAM-DK", "SECAM-L", "SECAM", as
// Standard= in [Picture] names them (case does not matter); nothing for
// any other name.
std::optional<v4l2_std_id> StandardNamed(std::string_view name);

// A frame's fields as the format's field order says, for a decoder on the
// standard given (V4L2_FIELD_INTERLACED takes its order from it: the bottom
// field first on 525 lines, the top one on every other standard). For
// V4L2_FIELD_ALTERNATE, bufferField is the buffer's own field. Nothing for an
// order that says nothing (V4L2_FIELD_ANY), whose frames are shown as they are.
std::optional<FieldLayout> LayoutOfField(std::uint32_t field, v4l2_std_id standard, std::uint32_t bufferField = V4L2_FIELD_TOP);

class Capture {
public:
    struct Settings {
        std::string device = "/dev/video0";
        std::optional<std::uint32_t> input;   // nothing: the first TV input
        v4l2_std_id standard = V4L2_STD_PAL_BG;
        int width = 720, height = 576;
        // The field order asked of the driver (V4L2_FIELD_*); ANY leaves it
        // to the driver. Whatever is asked, the order the driver takes is
        // read back from the format and followed.
        std::uint32_t field = V4L2_FIELD_ANY;
        // The card's VBI node, for the broadcast's Wide Screen Signalling;
        // empty: none read.
        std::string vbiDevice;
    };
    // What the decoder says of its input, where the driver tells it.
    struct InputStatus {
        bool known = false;  // the driver filled the flags in at all
        bool signal = false, horizontalLock = false, colour = false;
    };

    Capture(driver::SysCalls sys, Settings settings);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Open, input, standard, format, buffers, stream on. False with the
    // reason ("/dev/video0 is busy: another program streams from it").
    bool Start(std::string& why);
    void Stop();
    bool Streaming() const { return streaming_; }
    int Fd() const { return fd_; }  // for the face's event loop to wait on
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The field order the driver chose (V4L2_FIELD_*), and the standard it
    // says it decodes.
    std::uint32_t Field() const { return field_; }
    v4l2_std_id Standard() const { return standard_; }

    enum class Taken { Frame, None, Gone };
    // The next frame, if one is ready: never waits. A frame that does not
    // convert is dropped (None), as libv4l2 drops it: any of the first few
    // after the stream starts, while a decoder's sync settles, and a single
    // bad one later. Gone, with the reason, when the device has vanished
    // (unplugged, its driver unloaded) or its frames keep failing to convert
    // (libv4lconvert's own words); the stream is stopped then.
    Taken Take(RgbFrame& frame, std::string& why);
    // When the frame last taken was captured: the driver's monotonic
    // timestamp where it gives one, else the moment it was taken.
    std::chrono::steady_clock::time_point LastCaptured() const { return captured_; }
    InputStatus Status();

private:
    struct Buffer {
        void* start = nullptr;
        std::size_t length = 0;
    };
    int Ioctl(unsigned long request, void* argument) const;
    bool Fail(std::string& why, const std::string& what);

    driver::SysCalls sys_;
    Settings settings_;
    int fd_ = -1;
    std::uint32_t input_ = 0;
    v4lconvert_data* convert_ = nullptr;
    std::vector<Buffer> buffers_;
    std::vector<std::uint8_t> sourceFormat_, destinationFormat_;  // struct v4l2_format, kept as bytes here
    int width_ = 0, height_ = 0;
    std::uint32_t field_ = V4L2_FIELD_NONE;
    v4l2_std_id standard_ = 0;
    bool streaming_ = false;
    int converted_ = 0;     // conversions tried since the stream started, up to the forgiven ones
    int failedInARow_ = 0;  // conversions past those that failed, the last ones in a row
    std::chrono::steady_clock::time_point captured_;
};

}  // namespace rastel
