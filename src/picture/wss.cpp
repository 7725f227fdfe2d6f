/*
 * Reads the wide screen signalling (WSS) label from a card's sliced VBI device and turns it into a
 * picture aspect. FindVbiNode finds the /dev/vbi node of the card behind a video node. WssReader
 * opens that node with Start, and Drain pulls captured frames by mmap streaming or by read. Lines
 * picks out the WSS line, Take passes its bits to a libzvbi decoder, and the decoder's aspect
 * event sets signalled_. AspectOf, ShownAspect and the name functions map formats and the user's
 * mode to what is shown.
 */
#include "picture/wss.h"

#include <fcntl.h>
#include <libzvbi.h>
#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace rastel {

namespace {

// The aspect ratio label's four bits, b3 their odd parity (ETSI EN 300 294).
std::optional<WssFormat> FormatOfBits(std::uint16_t bits) {
    // Only the low four bits count. Patterns with even parity are not listed, so a misread gives
    // no format rather than a wrong one.
    switch (bits & 0x0F) {
        case 0x08: return WssFormat::Full4x3;
        case 0x01: return WssFormat::Box14x9Centre;
        case 0x02: return WssFormat::Box14x9Top;
        case 0x0B: return WssFormat::Box16x9Centre;
        case 0x04: return WssFormat::Box16x9Top;
        case 0x0D: return WssFormat::BoxWiderCentre;
        case 0x0E: return WssFormat::Protect14x9;
        case 0x07: return WssFormat::Anamorphic16x9;
        default: return std::nullopt;  // even parity: a misread
    }
}

// A letterbox of width:height inside the 4:3 frame, centred or at its top.
PictureAspect Box(int width, int height, bool centred) {
    // share is (4/3) divided by the box's Ratio. For a Ratio of 16/9 that is 0.75, so a centred
    // box spans 0.125 to 0.875 and a box at the top spans 0 to 0.75.
    PictureAspect a;
    a.width = width;
    a.height = height;
    a.known = true;
    const double share = (4.0 / 3.0) / a.Ratio();
    a.top = centred ? (1 - share) / 2 : 0;
    a.bottom = a.top + share;
    return a;
}

// Gives the decimal number after prefix, so "vbi12" gives 12. A bare prefix, another prefix or any
// non-digit gives -1. The check against 100000 keeps the value at or below 1000009, so the int
// cannot overflow.
int Number(const std::string& name, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (name.size() <= n || name.compare(0, n, prefix) != 0) return -1;
    int value = 0;
    for (std::size_t i = n; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || value > 100000) return -1;
        value = value * 10 + (name[i] - '0');
    }
    return value;
}

}  // namespace

PictureAspect AspectOf(WssFormat format) {
    switch (format) {
        case WssFormat::Box14x9Centre: return Box(14, 9, true);
        case WssFormat::Box14x9Top: return Box(14, 9, false);
        case WssFormat::Box16x9Centre:
        case WssFormat::BoxWiderCentre: return Box(16, 9, true);  // wider than 16:9 says no more of its shape
        case WssFormat::Box16x9Top: return Box(16, 9, false);
        case WssFormat::Anamorphic16x9: return {16, 9, 0, 1, true};
        case WssFormat::Full4x3:
        case WssFormat::Protect14x9: break;
    }
    // Full 4:3 and 4:3 with 14:9 protected both show the whole 4:3 frame.
    return {4, 3, 0, 1, true};
}

std::string WssFormatName(WssFormat format) {
    switch (format) {
        case WssFormat::Full4x3: return "4:3 full format";
        case WssFormat::Box14x9Centre: return "14:9 letterbox, centre";
        case WssFormat::Box14x9Top: return "14:9 letterbox, top";
        case WssFormat::Box16x9Centre: return "16:9 letterbox, centre";
        case WssFormat::Box16x9Top: return "16:9 letterbox, top";
        case WssFormat::BoxWiderCentre: return "letterbox wider than 16:9, centre";
        case WssFormat::Protect14x9: return "4:3 full format, 14:9 centre protected";
        case WssFormat::Anamorphic16x9: return "16:9 full format (anamorphic)";
    }
    // Reached only for a value outside the enumerators, and then the name is empty.
    return {};
}

std::optional<AspectMode> AspectModeNamed(std::string_view name) {
    // Names must match exactly, with case counting, unlike StandardNamed.
    if (name == "auto") return AspectMode::Automatic;
    if (name == "4:3") return AspectMode::Standard4x3;
    if (name == "16:9") return AspectMode::Wide16x9;
    return std::nullopt;
}

std::string AspectModeName(AspectMode mode) {
    switch (mode) {
        case AspectMode::Standard4x3: return "4:3";
        case AspectMode::Wide16x9: return "16:9";
        case AspectMode::Automatic: break;
    }
    return "auto";
}

PictureAspect ShownAspect(AspectMode mode, std::optional<WssFormat> signalled) {
    switch (mode) {
        case AspectMode::Standard4x3: return {4, 3, 0, 1, true};
        case AspectMode::Wide16x9: return {16, 9, 0, 1, true};
        case AspectMode::Automatic: break;
    }
    // In automatic mode with no label received, the result is a default-constructed PictureAspect.
    return signalled ? AspectOf(*signalled) : PictureAspect{};
}

// The card is found through sysfs under root, and why is set whenever the result is empty.
std::string FindVbiNode(const driver::SysCalls& sys, const std::string& root, const std::string& video, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path node = video;
    // The symlink is resolved so that the filename is the kernel's node name. If resolving fails,
    // the link's own name is used.
    if (fs::is_symlink(node, ec)) {
        const fs::path target = fs::canonical(node, ec);
        if (!ec) node = target;
    }
    const fs::path classDir = fs::path(root) / "sys/class/video4linux";
    // The node's device link leads to the card. The card's video4linux directory lists every node
    // the card has, VBI nodes included.
    const fs::path card = fs::canonical(classDir / node.filename() / "device", ec);
    if (ec) {
        why = video + ": no such V4L2 device in " + classDir.string() + " (" + ec.message() + ")";
        return {};
    }
    std::vector<int> numbers;
    // If the directory cannot be read, ec ends the loop at once and the search reports that there
    // is no VBI node.
    for (const fs::directory_entry& e : fs::directory_iterator(card / "video4linux", ec)) {
        if (const int n = Number(e.path().filename().string(), "vbi"); n >= 0) numbers.push_back(n);
    }
    // Directory order is not numeric, so the numbers are sorted and the lowest, such as vbi0
    // before vbi10, is tried first.
    std::sort(numbers.begin(), numbers.end());
    for (const int n : numbers) {
        const std::string path = "/dev/vbi" + std::to_string(n);
        const int fd = sys.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        v4l2_capability cap{};
        const int rc = driver::IoctlRetried(sys, fd, VIDIOC_QUERYCAP, &cap);
        sys.close(fd);
        const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        // cap starts zeroed, so a failed QUERYCAP leaves no capability bits, and rc rejects that
        // node as well.
        if (rc == 0 && (caps & V4L2_CAP_SLICED_VBI_CAPTURE) && (caps & V4L2_CAP_READWRITE)) return path;
    }
    why = video + ": its card has no VBI node that gives sliced VBI";
    return {};
}

WssReader::WssReader(driver::SysCalls sys, std::string device) : sys_(sys), device_(std::move(device)) { NewDecoder(); }

WssReader::~WssReader() {
    Stop();
    if (decoder_) vbi_decoder_delete(decoder_);
}

void WssReader::NewDecoder() {
    // Replacing the decoder drops what it had seen, and frames_ restarts its clock from zero.
    if (decoder_) vbi_decoder_delete(decoder_);
    decoder_ = vbi_decoder_new();
    // The decoder keeps this pointer, so Event reaches this reader only while the reader stays at
    // this address.
    if (decoder_) vbi_event_handler_register(decoder_, VBI_EVENT_ASPECT, &WssReader::Event, this);
    frames_ = 0;
}

bool WssReader::Fail(std::string& why, const std::string& what) {
    why = device_ + ": " + what;
    // Fail closes whatever Start had opened so far, buffers included, and returns false so it can
    // be used in a return.
    Stop();
    return false;
}

bool WssReader::Start(std::string& why) {
    // Calling Start while the device is open does nothing.
    if (fd_ >= 0) return true;
    if (!decoder_) return why = "libzvbi cannot make a decoder", false;
    fd_ = sys_.open(device_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return why = device_ + ": " + std::strerror(errno), false;
    const auto ioctl = [this](unsigned long request, void* argument) { return driver::IoctlRetried(sys_, fd_, request, argument); };
    v4l2_capability cap{};
    // When QUERYCAP fails, caps is 0. The stream branch below is then skipped, and the device is
    // read, with no failure at this point.
    const std::uint32_t caps = ioctl(VIDIOC_QUERYCAP, &cap) != 0 ? 0
                               : (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps
                                                                           : cap.capabilities;
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_SLICED_VBI_CAPTURE;
    // Only WSS 625 is asked for. The driver may change service_set, which is why it is checked
    // after the call.
    format.fmt.sliced.service_set = V4L2_SLICED_WSS_625;
    if (ioctl(VIDIOC_S_FMT, &format) != 0) return Fail(why, "refuses sliced VBI: " + std::string(std::strerror(errno)));
    // io_size must hold at least one sliced record for Lines to find anything.
    if (!(format.fmt.sliced.service_set & V4L2_SLICED_WSS_625) || format.fmt.sliced.io_size < sizeof(v4l2_sliced_vbi_data)) {
        return Fail(why, "gives no WSS");
    }
    // frameBytes_ sets the size of each read in Drain.
    frameBytes_ = format.fmt.sliced.io_size;
    if (caps & V4L2_CAP_STREAMING) {
        v4l2_requestbuffers request{};
        // Four buffers are asked for, and the count the driver grants is the one used.
        request.count = 4;
        request.type = V4L2_BUF_TYPE_SLICED_VBI_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (ioctl(VIDIOC_REQBUFS, &request) != 0 || request.count == 0) {
            return Fail(why, errno == EBUSY ? "is busy: another program reads it" : "gives no buffers: " + std::string(std::strerror(errno)));
        }
        for (std::uint32_t i = 0; i < request.count; ++i) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_SLICED_VBI_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (ioctl(VIDIOC_QUERYBUF, &b) != 0) return Fail(why, std::string("buffer: ") + std::strerror(errno));
            // Each buffer is mapped and then queued for the driver to fill. If a step fails
            // partway, the buffers already in buffers_ are unmapped by Fail's Stop.
            void* start = sys_.mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<long>(b.m.offset));
            if (start == MAP_FAILED) return Fail(why, std::string("cannot map its buffers: ") + std::strerror(errno));
            buffers_.push_back({start, b.length});
            if (ioctl(VIDIOC_QBUF, &b) != 0) return Fail(why, std::string("buffer: ") + std::strerror(errno));
        }
        int type = V4L2_BUF_TYPE_SLICED_VBI_CAPTURE;
        if (ioctl(VIDIOC_STREAMON, &type) != 0) return Fail(why, std::string("will not stream: ") + std::strerror(errno));
        streaming_ = true;
    } else if (!(caps & V4L2_CAP_READWRITE) && caps != 0) {
        // A device that offers neither streaming nor read fails only when its caps are known.
        return Fail(why, "can be neither streamed nor read");
    }
    // A fresh start: no frames without a label counted yet, no label believed, and a new decoder.
    without_ = 0;
    signalled_.reset();
    NewDecoder();
    return true;
}

void WssReader::Stop() {
    if (fd_ < 0) return;
    if (streaming_) {
        int type = V4L2_BUF_TYPE_SLICED_VBI_CAPTURE;
        (void)sys_.ioctl(fd_, VIDIOC_STREAMOFF, &type);
        streaming_ = false;
    }
    for (const Buffer& b : buffers_) sys_.munmap(b.start, b.length);
    buffers_.clear();
    sys_.close(fd_);
    fd_ = -1;
}

void WssReader::Lines(const void* data, std::size_t bytes) {
    std::optional<std::uint16_t> bits;
    // A partial record at the end of the data is ignored.
    const std::size_t n = bytes / sizeof(v4l2_sliced_vbi_data);
    for (std::size_t i = 0; i < n; ++i) {
        v4l2_sliced_vbi_data d;
        // The data is copied out, because the buffer's bytes need not be aligned for the struct.
        std::memcpy(&d, static_cast<const std::uint8_t*>(data) + i * sizeof d, sizeof d);
        if (d.id == V4L2_SLICED_WSS_625 && d.line == 23 && d.field == 0) bits = static_cast<std::uint16_t>(d.data[0] | d.data[1] << 8);
    }
    Take(bits);
}

bool WssReader::Drain(std::string& why) {
    if (fd_ < 0) return true;
    const auto gone = [&] {
        why = device_ + (errno == ENODEV ? std::string(": the device is gone") : ": " + std::string(std::strerror(errno)));
        Stop();
        return false;
    };
    for (int frames = 0; frames < 50; ++frames) {  // at most two seconds' worth at a time
        if (streaming_) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_SLICED_VBI_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            const int rc = driver::IoctlRetried(sys_, fd_, VIDIOC_DQBUF, &b);
            // EAGAIN means no frame is ready yet, which is not an error.
            if (rc != 0) return errno == EAGAIN ? true : gone();
            // A buffer flagged with an error, or with an index out of range, is skipped but still
            // requeued.
            if (b.index < buffers_.size() && !(b.flags & V4L2_BUF_FLAG_ERROR)) {
                Lines(buffers_[b.index].start, std::min<std::size_t>(b.bytesused, buffers_[b.index].length));
            }
            (void)sys_.ioctl(fd_, VIDIOC_QBUF, &b);
            continue;
        }
        std::vector<std::uint8_t> frame(frameBytes_);
        const ssize_t n = sys_.read(fd_, frame.data(), frame.size());
        if (n < 0) return errno == EAGAIN || errno == EINTR ? true : gone();
        // A read of zero bytes ends this round.
        if (n == 0) return true;
        Lines(frame.data(), static_cast<std::size_t>(n));
    }
    return true;
}

void WssReader::Take(std::optional<std::uint16_t> bits) {
    if (!bits) {
        // No signal, or a station that sends none: what was believed no
        // longer holds, and the next label is judged afresh.
        if (++without_ >= kLostAfter && signalled_) {
            signalled_.reset();
            NewDecoder();
        }
        return;
    }
    // A frame with a label restarts the count of frames without one.
    without_ = 0;
    if (!decoder_) return;
    vbi_sliced sliced{};
    sliced.id = VBI_SLICED_WSS_625;
    sliced.line = 23;
    sliced.data[0] = static_cast<std::uint8_t>(*bits & 0xFF);
    sliced.data[1] = static_cast<std::uint8_t>(*bits >> 8);
    // Event reads pending_, and the decoder calls Event from within vbi_decode, so pending_ has to
    // be set first.
    pending_ = *bits;
    // libzvbi's clock: a frame each 40 ms, whenever it was read, so that a
    // late read is not taken for a change of channel.
    vbi_decode(decoder_, &sliced, 1, 0.04 * static_cast<double>(++frames_));
}

void WssReader::Event(vbi_event* event, void* self) {
    auto* reader = static_cast<WssReader*>(self);
    if (event->type != VBI_EVENT_ASPECT) return;
    // Believed: the bits just given, the same four frames in a row.
    reader->signalled_ = FormatOfBits(reader->pending_);
}

}  // namespace rastel
