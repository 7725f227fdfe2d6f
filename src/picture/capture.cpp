/*
 * Streams frames from a V4L2 capture device and converts each to RGB24 with libv4lconvert, with
 * every system call going through a driver::SysCalls seam. Start opens the device, picks the input
 * and standard, and negotiates a device format that converts to the wanted RGB size. It then maps
 * and queues the driver's buffers and starts streaming. Take dequeues one buffer at a time,
 * converts it and queues it again. Stop undoes all of this; it runs on any failure and in the
 * destructor, and Status reads the chosen input's signal bits while the device is open.
 */
#include "picture/capture.h"

#include <fcntl.h>
#include <libv4l-plugin.h>
#include <libv4lconvert.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rastel {

namespace {

// Only a request: REQBUFS writes back the count the driver grants, and the mapping loop uses that
// count.
constexpr unsigned kBuffers = 4;
// As libv4l2 has it: conversion errors in the first frames of a stream are
// forgiven, and a frame that fails after them is dropped until this many
// fail in a row (its "consecutive frame decode errors").
constexpr int kForgivenFrames = 3;
// After the forgiven frames, the fourth failed conversion in a row ends the stream.
constexpr int kFailuresInARow = kForgivenFrames + 1;

// libv4lconvert asks the device about its formats itself: through the same seam.
int ConvertIoctl(void* priv, int fd, unsigned long request, void* argument) {
    // priv is the address of sys_ handed over at creation, so the converter's own queries go
    // through the same SysCalls as the Capture's.
    return static_cast<const driver::SysCalls*>(priv)->ioctl(fd, request, argument);
}
// Frames arrive only through mapped buffers, so reads and writes through the converter fail with
// EINVAL.
ssize_t NoRead(void*, int, void*, size_t) {
    errno = EINVAL;
    return -1;
}
ssize_t NoWrite(void*, int, const void*, size_t) {
    errno = EINVAL;
    return -1;
}
// The reserved entries stay null, as the plugin interface asks.
const libv4l_dev_ops kConvertOps = [] {
    libv4l_dev_ops ops{};
    ops.ioctl = ConvertIoctl;
    ops.read = NoRead;
    ops.write = NoWrite;
    return ops;
}();

// Resizes the bytes to exactly one v4l2_format and views them as one. The resize keeps existing
// contents, so later calls see what Start stored.
v4l2_format& Format(std::vector<std::uint8_t>& bytes) {
    bytes.resize(sizeof(v4l2_format));
    return *reinterpret_cast<v4l2_format*>(bytes.data());
}

}  // namespace

// An interlaced format that gives no order is ordered by the standard: a mask holding only
// 525-line standards is bottom first, anything else top first. With ALTERNATE each buffer holds
// one field, named by the buffer itself; unknown field values give nothing.
std::optional<FieldLayout> LayoutOfField(std::uint32_t field, v4l2_std_id standard, std::uint32_t bufferField) {
    switch (field) {
        case V4L2_FIELD_NONE: return FieldLayout::Progressive;
        case V4L2_FIELD_TOP: return FieldLayout::TopField;
        case V4L2_FIELD_BOTTOM: return FieldLayout::BottomField;
        case V4L2_FIELD_INTERLACED:
            return (standard & V4L2_STD_525_60) && !(standard & V4L2_STD_625_50) ? FieldLayout::InterleavedBottomFirst
                                                                                  : FieldLayout::InterleavedTopFirst;
        case V4L2_FIELD_INTERLACED_TB: return FieldLayout::InterleavedTopFirst;
        case V4L2_FIELD_INTERLACED_BT: return FieldLayout::InterleavedBottomFirst;
        case V4L2_FIELD_SEQ_TB: return FieldLayout::SequentialTopFirst;
        case V4L2_FIELD_SEQ_BT: return FieldLayout::SequentialBottomFirst;
        case V4L2_FIELD_ALTERNATE: return bufferField == V4L2_FIELD_BOTTOM ? FieldLayout::BottomField : FieldLayout::TopField;
        default: return std::nullopt;
    }
}

// Nothing is opened here; Start does that.
Capture::Capture(driver::SysCalls sys, Settings settings) : sys_(sys), settings_(std::move(settings)) {}

Capture::~Capture() { Stop(); }

int Capture::Ioctl(unsigned long request, void* argument) const { return driver::IoctlRetried(sys_, fd_, request, argument); }

// Records "device: what" and closes whatever Start had opened, so each failing step can simply
// return this.
bool Capture::Fail(std::string& why, const std::string& what) {
    why = settings_.device + ": " + what;
    Stop();
    return false;
}

bool Capture::Start(std::string& why) {
    // A second Start while open succeeds without reapplying the settings.
    if (fd_ >= 0) return true;
    // Non-blocking, so DQBUF answers EAGAIN when no frame is ready and Take never waits.
    fd_ = sys_.open(settings_.device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        // errno is copied before building the message, which could change it.
        const int err = errno;
        return Fail(why, driver::OpenFailure(err, "no capture card, or its driver is not loaded"));
    }
    v4l2_capability cap{};
    if (Ioctl(VIDIOC_QUERYCAP, &cap) != 0) return Fail(why, "is not a V4L2 device");
    // device_caps describes this node when the driver fills it; capabilities covers the whole
    // device.
    const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) return Fail(why, "cannot stream video");

    if (settings_.input) {
        input_ = *settings_.input;
    } else {
        bool found = false;
        // The first input of tuner type wins. Enumeration stops at the first refused index, which
        // ends the list, or after 64.
        for (std::uint32_t i = 0; i < 64 && !found; ++i) {
            v4l2_input in{};
            in.index = i;
            if (Ioctl(VIDIOC_ENUMINPUT, &in) != 0) break;
            if (in.type == V4L2_INPUT_TYPE_TUNER) input_ = i, found = true;
        }
        if (!found) return Fail(why, "has no TV input (no input of type tuner); set Input= in [Picture]");
    }
    int index = static_cast<int>(input_);
    if (Ioctl(VIDIOC_S_INPUT, &index) != 0) return Fail(why, "refused input " + std::to_string(input_) + ": " + std::strerror(errno));
    // A standard of 0 from G_STD tells nothing, so the configured one stays.
    v4l2_std_id standard = settings_.standard;
    (void)Ioctl(VIDIOC_S_STD, &standard);  // a decoder that detects the standard itself may refuse it
    // The standard it decodes, which orders the fields of an interlaced format.
    standard_ = Ioctl(VIDIOC_G_STD, &standard) == 0 && standard ? standard : settings_.standard;

    convert_ = v4lconvert_create_with_dev_ops(fd_, &sys_, &kConvertOps);
    if (!convert_) return Fail(why, "libv4lconvert cannot work with it");
    // try_format fills source with the device format nearest to RGB24 at the wanted size, and may
    // shrink or grow wanted's size to what is reachable.
    v4l2_format& wanted = Format(destinationFormat_);
    wanted = {};
    wanted.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    wanted.fmt.pix.width = static_cast<std::uint32_t>(settings_.width);
    wanted.fmt.pix.height = static_cast<std::uint32_t>(settings_.height);
    wanted.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    wanted.fmt.pix.field = settings_.field;
    v4l2_format& source = Format(sourceFormat_);
    source = {};
    if (v4lconvert_try_format(convert_, &wanted, &source) != 0) {
        return Fail(why, std::string("offers no format that converts to RGB: ") + v4lconvert_get_error_message(convert_));
    }
    // The device gets the source format; the conversion to RGB happens per frame in Take.
    if (Ioctl(VIDIOC_S_FMT, &source) != 0) {
        return Fail(why, errno == EBUSY ? "is busy: another program streams from it" : std::string("refused its format: ") + std::strerror(errno));
    }
    // The size after try_format's adjustment, which every converted frame has.
    width_ = static_cast<int>(wanted.fmt.pix.width);
    height_ = static_cast<int>(wanted.fmt.pix.height);
    // The order the driver took, not the one asked for: it may offer only one.
    field_ = source.fmt.pix.field;

    v4l2_requestbuffers request{};
    request.count = kBuffers;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // The driver may grant fewer buffers than asked; none at all counts as failure.
    if (Ioctl(VIDIOC_REQBUFS, &request) != 0 || request.count == 0) {
        return Fail(why, errno == EBUSY ? "is busy: another program streams from it"
                                        : std::string("gives no buffers: ") + std::strerror(errno));
    }
    // Every buffer is mapped and queued before STREAMON. buffers_ is filled in index order, so a
    // dequeued index selects its own mapping.
    for (std::uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        if (Ioctl(VIDIOC_QUERYBUF, &b) != 0) return Fail(why, std::string("buffer: ") + std::strerror(errno));
        void* start = sys_.mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<long>(b.m.offset));
        if (start == MAP_FAILED) return Fail(why, std::string("cannot map its buffers: ") + std::strerror(errno));
        // Added only once mapped, so Stop unmaps exactly what was mapped, even after a failure
        // midway.
        buffers_.push_back({start, b.length});
        if (Ioctl(VIDIOC_QBUF, &b) != 0) return Fail(why, std::string("buffer: ") + std::strerror(errno));
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(VIDIOC_STREAMON, &type) != 0) {
        return Fail(why, errno == EBUSY ? "is busy: another program streams from it" : std::string("will not stream: ") + std::strerror(errno));
    }
    streaming_ = true;
    // Each new stream gets its forgiven frames afresh.
    converted_ = failedInARow_ = 0;
    return true;
}

// Stops streaming before unmapping and closing. The fd_ check makes a second call, including the
// destructor's, do nothing.
void Capture::Stop() {
    if (fd_ < 0) return;
    if (streaming_) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        (void)Ioctl(VIDIOC_STREAMOFF, &type);
        streaming_ = false;
    }
    for (const Buffer& b : buffers_) sys_.munmap(b.start, b.length);
    buffers_.clear();
    if (convert_) v4lconvert_destroy(convert_);
    convert_ = nullptr;
    sys_.close(fd_);
    fd_ = -1;
}

// None when not streaming, when no frame is ready or when a frame did not convert; Gone when the
// device failed, with the stream then stopped; Frame when the frame holds a new picture.
Capture::Taken Capture::Take(RgbFrame& frame, std::string& why) {
    if (!streaming_) return Taken::None;
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(VIDIOC_DQBUF, &b) != 0) {
        if (errno == EAGAIN) return Taken::None;
        why = settings_.device + (errno == ENODEV ? std::string(": the device is gone") : std::string(": ") + std::strerror(errno));
        Stop();
        return Taken::Gone;
    }
    // Every dequeued buffer is queued again before returning, unless the stream was stopped, so
    // the driver keeps all its buffers in rotation.
    Taken taken = Taken::None;
    // steady_clock is CLOCK_MONOTONIC, the clock of the driver's timestamps.
    captured_ = (b.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC
                    ? std::chrono::steady_clock::time_point(std::chrono::seconds(b.timestamp.tv_sec) +
                                                            std::chrono::microseconds(b.timestamp.tv_usec))
                    : std::chrono::steady_clock::now();
    // A buffer with an unknown index or the error flag is skipped but still queued again.
    if (b.index < buffers_.size() && !(b.flags & V4L2_BUF_FLAG_ERROR)) {
        // The frame is sized before converting, so after None it may hold a partial picture;
        // callers go by the result.
        frame.width = width_;
        frame.height = height_;
        frame.rgb.resize(static_cast<std::size_t>(width_) * height_ * 3);
        // bytesused is capped at the mapping's length so the converter never reads past it.
        const int n = v4lconvert_convert(convert_, &Format(sourceFormat_), &Format(destinationFormat_),
                                         static_cast<unsigned char*>(buffers_[b.index].start),
                                         static_cast<int>(std::min<std::size_t>(b.bytesused, buffers_[b.index].length)),
                                         frame.rgb.data(), static_cast<int>(frame.rgb.size()));
        // The first three dequeued frames are forgiven whether they convert or not. If all later
        // frames fail, frames 4 to 7 raise failedInARow_ from 1 to 4, and the seventh ends the
        // stream; any success resets the count.
        const bool forgiven = converted_ < kForgivenFrames;
        if (forgiven) ++converted_;
        if (n > 0) {
            taken = Taken::Frame;
            frame.fields = LayoutOfField(field_, standard_, b.field).value_or(FieldLayout::Progressive);
            failedInARow_ = 0;
        } else if (!forgiven && ++failedInARow_ >= kFailuresInARow) {
            // The library's message ends in a newline or spaces, trimmed so it fits inside the
            // parentheses.
            std::string said = v4lconvert_get_error_message(convert_);
            while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
            why = settings_.device + ": " + std::to_string(failedInARow_) + " frames in a row did not convert to RGB (" + said + ")";
            Stop();
            return Taken::Gone;
        }
    }
    (void)Ioctl(VIDIOC_QBUF, &b);
    return taken;
}

// ENUMINPUT on the selected input reports its live status bits. known stays false when the device
// is closed or the query fails.
Capture::InputStatus Capture::Status() {
    InputStatus s;
    if (fd_ < 0) return s;
    v4l2_input in{};
    in.index = input_;
    if (Ioctl(VIDIOC_ENUMINPUT, &in) != 0) return s;
    s.known = true;
    // No power counts as no signal, and colour kill counts as no colour.
    s.signal = !(in.status & (V4L2_IN_ST_NO_SIGNAL | V4L2_IN_ST_NO_POWER));
    s.horizontalLock = !(in.status & V4L2_IN_ST_NO_H_LOCK);
    s.colour = !(in.status & (V4L2_IN_ST_COLOR_KILL | V4L2_IN_ST_NO_COLOR));
    return s;
}

}  // namespace rastel
