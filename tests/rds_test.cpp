// The RDS room: the SAA6588's bytes read by the kernel's rules, libv4l2rds
// fed from the simulator's SAA6588 through the reader over a bus and from a
// radio node behind the system-call seam, names that show only when whole,
// the feed on its thread with its retune, and the real simulator's chip.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "bus/i2cdll32.h"
#include "bus/serial_bus.h"
#include "rastel/sim_rds.h"
#include "rds/radio_node.h"
#include "rds/rds_decoder.h"
#include "rds/rds_feed.h"
#include "rds/saa6588.h"
#include "scoped_env.h"
#include "sim/saa6588_model.h"
#include "sim/sim_config.h"

namespace rastel {
namespace {

using namespace std::chrono_literals;
using sim::RdsProgramme;
using sim::Saa6588Model;

// --- the stations ---------------------------------------------------------

const RdsProgramme kRadioA{0x2201, 10, true, false, "RADIO A", "Live from Brno: the morning show"};
// Shares RADIO A's first six characters, and none of its text.
const RdsProgramme kRadioB{0x2202, 3, false, true, "RADIO BX", "Traffic news every hour."};

// Looks a PI up among the two test stations only; any other PI gives null, and ExpectTrusted then
// fails on it.
const RdsProgramme* Programme(std::uint16_t pi) {
    for (const RdsProgramme* p : {&kRadioA, &kRadioB}) {
        if (p->pi == pi) return p;
    }
    return nullptr;
}

// What a station's PS and RT look like once received and trimmed.
std::string Shown(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    // Only trailing spaces go. At() pads a short name with spaces, so "RADIO A", seven characters,
    // arrives as eight with a closing space and is shown again as "RADIO A".
    return s;
}

// --- blocks as the RDS standard builds them, apart from the simulator ------

v4l2_rds_data Block(std::uint16_t word, std::uint8_t number) {
    // Gives the bytes in v4l2_rds_data order: low byte, high byte, then the block byte, which
    // carries the number in bits 2..0 and again as received offset in bits 5..3. Block(0x2201,
    // V4L2_RDS_BLOCK_B) gives {0x01, 0x22, 0x09}, the same byte the "B" case of the chip's table
    // expects.
    return {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(number | number << 3)};
}

// The four blocks always come in the order A, B, C, D, each with its own number, as one group.
std::vector<v4l2_rds_data> Group(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    return {Block(a, V4L2_RDS_BLOCK_A), Block(b, V4L2_RDS_BLOCK_B), Block(c, V4L2_RDS_BLOCK_C), Block(d, V4L2_RDS_BLOCK_D)};
}

// Past the end of the string this gives a space, so the last segment of a name or text shorter
// than its segments is padded rather than read out of range.
char At(const std::string& s, std::size_t i) { return i < s.size() ? s[i] : ' '; }
// The first character goes in the high byte, which Block then puts in msb: Chars('R', 'A') is
// 0x5241.
std::uint16_t Chars(char x, char y) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(x) << 8 | static_cast<unsigned char>(y));
}

// Group 0A: type 0 version A, TP bit 10, PTY bits 9..5, TA bit 4, segment
// bits 1..0; block D two characters of the name.
std::vector<v4l2_rds_data> Ps(const RdsProgramme& p, int segment) {
    // For RADIO A (TP set, PTY 10, TA clear) at segment 1: 1 << 10 = 0x400, 10 << 5 = 0x140, plus
    // 1, gives 0x541.
    const std::uint16_t b = static_cast<std::uint16_t>(p.tp << 10 | p.pty << 5 | p.ta << 4 | segment);
    // Segment s carries characters 2s and 2s + 1; segment 3 of "RADIO A" sends its last 'A' and a
    // padding space. Block C is the same constant in every segment.
    return Group(p.pi, b, 0xE0CD, Chars(At(p.ps, segment * 2), At(p.ps, segment * 2 + 1)));
}

// Group 2A: type 2 version A, segment bits 3..0; blocks C and D four
// characters of the text, which ends with a carriage return.
std::vector<v4l2_rds_data> Rt(const RdsProgramme& p, const std::string& text, int segment) {
    // Type 2 sits in bits 15..12, and bit 11 stays clear for version A; TA is not put in this
    // group. For RADIO BX at segment 2: 0x2000 | 3 << 5 (0x60) | 2 gives 0x2062.
    const std::uint16_t b = static_cast<std::uint16_t>(2 << 12 | p.tp << 10 | p.pty << 5 | segment);
    // Segment s covers characters 4s to 4s + 3 of the text, its return included.
    const std::size_t i = static_cast<std::size_t>(segment) * 4;
    return Group(p.pi, b, Chars(At(text, i), At(text, i + 1)), Chars(At(text, i + 2), At(text, i + 3)));
}

// The return is part of the text sent, so it counts toward the number of segments; Shown texts in
// the tests are compared without it.
std::string WithReturn(const std::string& rt) { return rt + '\r'; }

void Append(std::vector<v4l2_rds_data>& to, const std::vector<v4l2_rds_data>& blocks) {
    // Appends blocks in order; how the blocks are cut into groups relies on that order alone.
    to.insert(to.end(), blocks.begin(), blocks.end());
}

// A station's whole cycle: each PS segment, each RT segment.
std::vector<v4l2_rds_data> Cycle(const RdsProgramme& p, std::vector<int> psSegments = {0, 1, 2, 3}) {
    // Interleaves PS and RT groups: PS segment, RT segment, PS segment, ... until both run out.
    std::vector<v4l2_rds_data> out;
    const std::string text = WithReturn(p.rt);
    // Ceiling of length / 4. RADIO A's 32-character text plus its return is 33 characters: (33 +
    // 3) / 4 = 9 segments.
    const int rtSegments = static_cast<int>((text.size() + 3) / 4);
    // Runs as often as the longer of the two lists: for RADIO A, max(4, 9) = 9 rounds, giving 4 PS
    // and 9 RT groups, 13 groups or 52 blocks.
    for (int s = 0; s < std::max<int>(static_cast<int>(psSegments.size()), rtSegments); ++s) {
        // psSegments lets a test leave a segment out or repeat one; with {0, 1, 3}, segment 2 of
        // the name is never sent.
        if (s < static_cast<int>(psSegments.size())) Append(out, Ps(p, psSegments[static_cast<std::size_t>(s)]));
        if (s < rtSegments) Append(out, Rt(p, text, s));
    }
    return out;
}

// --- the SAA6588's bytes, by the kernel's saa6588_i2c_poll -----------------

TEST(Saa6588, TheChipsBytesAsTheKernelReadsThem) {
    // The kernel reads six bytes: status, block MSB, block LSB, and three it
    // leaves alone. No sync (status bit 4): nothing. Block number (bits 7..5)
    // the same as the last taken: nothing. Else swap bytes 0 and 2 into the
    // v4l2_rds_data order (LSB, MSB, block), the number as both block and
    // received offset (number | number << 3); 6 (invalid E) and 5 (E, outside
    // MMBS mode) become 7, invalid; error bits 1..0 of 11 set 0x80 (beyond
    // correction), 01 or 10 set 0x40 (corrected); the other status bits count
    // for nothing.
    const struct {
        // The case's name, given with every failure.
        const char* name;
        // The six bytes as the chip gives them; only the first three are meant to matter.
        std::array<std::uint8_t, 6> bytes;
        // The number of the block taken last, as held before the read; kNoBlockYet before any.
        std::uint8_t last;
        Saa6588Read said;
        // The block wanted when the read gives one, in v4l2_rds_data order.
        v4l2_rds_data block;  // lsb, msb, block
        // The number held after the read. In the last case it is 5, the chip's own number, not the
        // 7 given out, so a 6 that follows still counts as new.
        std::uint8_t lastAfter;
    } cases[] = {
        {"no sync", {0x00, 0x12, 0x34, 0, 0, 0}, kNoBlockYet, Saa6588Read::NoSync, {}, kNoBlockYet},
        {"no sync, whatever the number and errors", {0xEF, 0x12, 0x34, 0, 0, 0}, 2, Saa6588Read::NoSync, {}, 2},
        {"A, first since start", {0x10, 0x12, 0x34, 0, 0, 0}, kNoBlockYet, Saa6588Read::Block, {0x34, 0x12, 0x00}, 0},
        {"B", {0x30, 0xAB, 0xCD, 0, 0, 0}, 0, Saa6588Read::Block, {0xCD, 0xAB, 0x09}, 1},
        {"C", {0x50, 0x01, 0x02, 0, 0, 0}, 1, Saa6588Read::Block, {0x02, 0x01, 0x12}, 2},
        {"D", {0x70, 0xFF, 0x00, 0, 0, 0}, 2, Saa6588Read::Block, {0x00, 0xFF, 0x1B}, 3},
        {"C'", {0x90, 0x22, 0x01, 0, 0, 0}, 1, Saa6588Read::Block, {0x01, 0x22, 0x24}, 4},
        {"E, invalid outside MMBS", {0xB0, 0x11, 0x22, 0, 0, 0}, 3, Saa6588Read::Block, {0x22, 0x11, 0x3F}, 5},
        {"invalid E", {0xD0, 0x11, 0x22, 0, 0, 0}, 5, Saa6588Read::Block, {0x22, 0x11, 0x3F}, 6},
        {"number 7", {0xF0, 0x11, 0x22, 0, 0, 0}, 6, Saa6588Read::Block, {0x22, 0x11, 0x3F}, 7},
        {"D corrected, 01", {0x71, 0x44, 0x55, 0, 0, 0}, 2, Saa6588Read::Block, {0x55, 0x44, 0x5B}, 3},
        {"D corrected, 10", {0x72, 0x44, 0x55, 0, 0, 0}, 2, Saa6588Read::Block, {0x55, 0x44, 0x5B}, 3},
        {"D beyond correction, 11", {0x73, 0x44, 0x55, 0, 0, 0}, 2, Saa6588Read::Block, {0x55, 0x44, 0x9B}, 3},
        {"bits 3 and 2 count for nothing", {0x3C, 0x44, 0x55, 0, 0, 0}, 0, Saa6588Read::Block, {0x55, 0x44, 0x09}, 1},
        {"the last three bytes count for nothing", {0x10, 0x12, 0x34, 0x73, 0x99, 0x88}, 3, Saa6588Read::Block,
         {0x34, 0x12, 0x00}, 0},
        {"the same number again", {0x70, 0x12, 0x34, 0, 0, 0}, 3, Saa6588Read::Again, {}, 3},
        {"the same number again, other data", {0x53, 0x00, 0x00, 0, 0, 0}, 2, Saa6588Read::Again, {}, 2},
        {"E after invalid E: two numbers", {0xB0, 0x11, 0x22, 0, 0, 0}, 6, Saa6588Read::Block, {0x22, 0x11, 0x3F}, 5},
    };
    // Worked example, "D beyond correction": status 0x73 has sync bit 4, number 3 in bits 7..5 and
    // errors 11 in bits 1..0, so 3 | 3 << 3 = 0x1B, and 0x80 makes 0x9B.
    for (const auto& c : cases) {
        // A copy, since the decoder updates the number it is given.
        std::uint8_t last = c.last;
        // Pre-filled with 0xEE, so a read that gives no block can be seen to leave it untouched.
        v4l2_rds_data block{0xEE, 0xEE, 0xEE};
        EXPECT_EQ(DecodeSaa6588(c.bytes, last, block), c.said) << c.name;
        EXPECT_EQ(last, c.lastAfter) << c.name;
        if (c.said == Saa6588Read::Block) {
            EXPECT_EQ(block.lsb, c.block.lsb) << c.name;
            EXPECT_EQ(block.msb, c.block.msb) << c.name;
            EXPECT_EQ(block.block, c.block.block) << c.name;
        } else {
            EXPECT_EQ(block.block, 0xEE) << c.name << ": nothing taken";
        }
    }
}

// A bus with the simulator's SAA6588 on it, at a time the test sets.
class ChipBus final : public Bus {
public:
    // start is declared before chip, so it is set first and the model is built with the very time
    // the bus later adds now to. It lies an hour past the clock's epoch, leaving room before it.
    explicit ChipBus(sim::RdsSettings settings, std::uint64_t seed = 1)
        : start(Saa6588Model::Clock::time_point{} + 1h), chip(settings, seed, start) {}

    // One entry for each call, answered or not; read is the number of bytes asked for.
    struct Transfer {
        std::uint8_t address;
        std::vector<std::uint8_t> written;
        std::uint16_t read;
        bool answered;
    };
    // A write is a write-read that asks for no bytes.
    bool I2CWrite(std::uint8_t address, std::span<const std::uint8_t> data) override {
        return I2CWriteRead(address, data, nullptr, 0);
    }
    bool I2CWriteRead(std::uint8_t address, std::span<const std::uint8_t> data, std::uint8_t* buffer,
                      std::uint16_t count) override {
        // The chip answers only at its own address and only while the test has not set failing.
        const bool answers = chip.Answers(address) && !failing;
        // Recorded before answering, so tests also see the probes at addresses where no chip
        // answers.
        transfers.push_back({address, {data.begin(), data.end()}, count, answers});
        // On this bus true means nothing answered and false that the transfer was made, as the
        // tests' expectations of success and failure show.
        if (!answers) return true;
        // The written bytes are copied into a vector that lives until Transfer returns, and
        // WriteData points into that copy.
        std::vector<std::uint8_t> copy(data.begin(), data.end());
        TI2CRequest r{};
        r.BusAddress = address;
        r.WriteCount = static_cast<std::uint16_t>(copy.size());
        r.WriteData = copy.empty() ? nullptr : copy.data();
        r.ReadCount = count;
        r.ReadData = buffer;
        // The model sees the time as start + now, so a test moves the chip's clock only by setting
        // now.
        chip.Transfer(r, start + now);
        return false;
    }

    Saa6588Model::Clock::time_point start;
    Saa6588Model chip;
    // The offset from start that tests set before each poll; it never advances by itself.
    Saa6588Model::Clock::duration now{};
    // Set by a test to make the chip stop answering at its own address too.
    bool failing = false;
    std::vector<Transfer> transfers;
};

// Defaults to RADIO A on the air with no corrupted and no lost blocks; a null station is a chip
// that hears no RDS.
sim::RdsSettings Air(std::optional<std::uint8_t> address, std::optional<RdsProgramme> station = kRadioA,
                     double errors = 0, double missing = 0) {
    sim::RdsSettings s;
    s.Address = address;
    s.Station = std::move(station);
    s.ErrorRate = errors;
    s.MissingRate = missing;
    return s;
}

// With no address given, the source looks at 0x20, then 0x22, and stops at the first that answers.
TEST(Saa6588, FoundAndInitialisedAsTheKernelDoes) {
    const struct {
        std::optional<std::uint8_t> chipAt;
        std::vector<std::uint8_t> readsTried;
    } cases[] = {{0x20, {0x21}}, {0x22, {0x21, 0x23}}, {std::nullopt, {0x21, 0x23}}};
    for (const auto& c : cases) {
        ChipBus bus(Air(c.chipAt));
        Saa6588Source source(bus);
        std::string why;
        const bool started = source.Start(why);
        ASSERT_EQ(started, c.chipAt.has_value()) << why;
        std::vector<std::uint8_t> reads;
        for (const auto& t : bus.transfers) {
            // A read goes to the odd address, the write address with bit 0 set, so odd entries are
            // the probes.
            if (t.address & 1) {
                reads.push_back(t.address);
                EXPECT_EQ(t.read, 6) << "six bytes, as the kernel reads";
            }
        }
        EXPECT_EQ(reads, c.readsTried) << "looked for with a read at 0x20, then 0x22, and nothing written before";
        if (!c.chipAt) {
            EXPECT_EQ(why, "no SAA6588 RDS decoder answers at 0x20 or 0x22");
            // Two failed probes and nothing more: no configuration is written when no chip
            // answers.
            EXPECT_EQ(bus.transfers.size(), 2u) << "nothing written where no chip answers";
            continue;
        }
        EXPECT_EQ(source.Address(), c.chipAt);
        const auto& last = bus.transfers.back();
        EXPECT_EQ(last.address, *c.chipAt);
        EXPECT_EQ(last.written, (std::vector<std::uint8_t>{0x20, 0x20, 0x2F}))
            << "saa6588_configure at its defaults: sync restart; flywheel 32, 11 mV; quality 15, oscillator on, 4.332 MHz";
        EXPECT_EQ(bus.chip.Configuration(), (std::array<std::uint8_t, 3>{0x20, 0x20, 0x2F}));
        bus.transfers.clear();
        // Restart writes the same three configuration bytes again and nothing else.
        source.Restart();
        ASSERT_EQ(bus.transfers.size(), 1u);
        EXPECT_EQ(bus.transfers[0].written, (std::vector<std::uint8_t>{0x20, 0x20, 0x2F})) << "initialised again on a retune";
    }
    ChipBus bus(Air(0x22));
    // Given an address, the source looks only there and does not fall back to the other, though a
    // chip answers at 0x22.
    Saa6588Source named(bus, 0x20);
    std::string why;
    EXPECT_FALSE(named.Start(why));
    EXPECT_EQ(why, "the SAA6588 RDS decoder at 0x20 does not answer");
}

TEST(Saa6588, AChipThatStopsAnsweringIsGoneAfterASecond) {
    ChipBus bus(Air(0x22));
    // No address is given, so the chip is searched for as above.
    Saa6588Source source(bus, std::nullopt, 0ms);
    std::string why;
    ASSERT_TRUE(source.Start(why)) << why;
    bus.failing = true;
    std::vector<v4l2_rds_data> blocks;
    // Each failing poll before the kFailuresGone-th gives None, and the source is not yet given
    // up.
    for (int i = 1; i < Saa6588Source::kFailuresGone; ++i) {
        ASSERT_EQ(source.Wait(blocks, why, 50ms), BlockSource::Next::None) << "poll " << i;
    }
    // The kFailuresGone-th failure in a row gives Gone and names the address the chip was found
    // at.
    EXPECT_EQ(source.Wait(blocks, why, 50ms), BlockSource::Next::Gone);
    EXPECT_EQ(why, "the SAA6588 RDS decoder at 0x22 stopped answering");
}

// --- a radio node behind the system-call seam ------------------------------

constexpr int kNodeFd = 41;

// One fake node at a time, as the seam's calls are plain functions; the feed
// reads it from its own thread.
struct FakeNode {
    // Guards every field against the feed's thread, which reads the node while the test changes
    // it.
    std::mutex mutex;
    // When non-zero, open fails with this errno.
    int openErrno = 0;
    bool notV4l2 = false;
    std::uint32_t caps = V4L2_CAP_RADIO | V4L2_CAP_TUNER | V4L2_CAP_RDS_CAPTURE | V4L2_CAP_READWRITE;
    std::uint32_t tunerCaps = V4L2_TUNER_CAP_RDS | V4L2_TUNER_CAP_RDS_BLOCK_IO;
    // Smaller values cut blocks across reads: 1 or 2 split every block, and 4 gives one block and
    // one byte of the next.
    std::size_t readMost = 300;  // bytes a read gives at most
    std::deque<std::uint8_t> bytes;
    // Runs under the mutex only when bytes is empty, so a refill adds a whole cycle at once.
    std::function<void(std::deque<std::uint8_t>&)> refill;  // called when empty
    bool gone = false;
    // Incremented on open and decremented on close; 0 at the end shows every open was closed.
    int opened = 0;
} node;

void Serve(const std::vector<v4l2_rds_data>& blocks) {
    // Three bytes per block, in the order read() gives them. No lock is taken: it is called before
    // any source reads.
    for (const v4l2_rds_data& b : blocks) node.bytes.insert(node.bytes.end(), {b.lsb, b.msb, b.block});
}

int NodeOpen(const char* path, int flags) {
    const std::lock_guard lock(node.mutex);
    // Only /dev/radio-fake opens; any other path fails with ENOENT, as a missing node would.
    if (std::strcmp(path, "/dev/radio-fake") != 0) return errno = ENOENT, -1;
    if (node.openErrno) return errno = node.openErrno, -1;
    // The open must ask for O_NONBLOCK; the test records a failure otherwise but still opens.
    EXPECT_TRUE(flags & O_NONBLOCK) << "the feed's thread never blocks in read()";
    ++node.opened;
    return kNodeFd;
}
int NodeClose(int) {
    const std::lock_guard lock(node.mutex);
    --node.opened;
    return 0;
}
// Answers only the two requests the checks need; anything else fails with ENOTTY, as from a driver
// that lacks it.
int NodeIoctl(int fd, unsigned long request, void* arg) {
    const std::lock_guard lock(node.mutex);
    if (fd != kNodeFd) return errno = EBADF, -1;
    switch (request) {
        case VIDIOC_QUERYCAP: {
            if (node.notV4l2) return errno = ENOTTY, -1;
            auto* c = static_cast<v4l2_capability*>(arg);
            *c = {};
            // The capabilities go in device_caps, and capabilities adds V4L2_CAP_DEVICE_CAPS to
            // say device_caps is filled.
            c->device_caps = node.caps;
            c->capabilities = node.caps | V4L2_CAP_DEVICE_CAPS;
            return 0;
        }
        case VIDIOC_G_TUNER: {
            auto* t = static_cast<v4l2_tuner*>(arg);
            // The node has a single tuner, index 0; any other index fails with EINVAL.
            if (t->index != 0) return errno = EINVAL, -1;
            t->type = V4L2_TUNER_RADIO;
            // V4L2_TUNER_CAP_LOW is always added; none of the tests change it.
            t->capability = node.tunerCaps | V4L2_TUNER_CAP_LOW;
            return 0;
        }
        default: return errno = ENOTTY, -1;
    }
}
// Must be called with node.mutex held. An empty node is refilled here first, so a continuous
// station never looks empty.
bool Ready() {
    if (node.bytes.empty() && node.refill) node.refill(node.bytes);
    return !node.bytes.empty();
}
int NodePoll(pollfd* fds, unsigned long, int timeoutMs) {
    {
        const std::lock_guard lock(node.mutex);
        // Checked before the data, so a node that is gone reports POLLERR | POLLHUP even with
        // bytes left.
        if (node.gone) return fds->revents = POLLERR | POLLHUP, 1;
        if (Ready()) return fds->revents = POLLIN, 1;
    }
    // An empty node waits a little, as the driver's wait queue would.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 2)));
    return fds->revents = 0, 0;
}
ssize_t NodeRead(int fd, void* buffer, std::size_t count) {
    const std::lock_guard lock(node.mutex);
    if (fd != kNodeFd) return errno = EBADF, -1;
    if (node.gone) return errno = ENODEV, -1;
    if (!Ready()) return errno = EAGAIN, -1;
    // The least of what was asked for, readMost and what is left, so a read can end mid-block.
    const std::size_t n = std::min({count, node.readMost, node.bytes.size()});
    std::copy_n(node.bytes.begin(), n, static_cast<std::uint8_t*>(buffer));
    // The bytes given are taken off the front, so the next read continues from where this one
    // stopped.
    node.bytes.erase(node.bytes.begin(), node.bytes.begin() + static_cast<long>(n));
    return static_cast<ssize_t>(n);
}

driver::SysCalls NodeSys() {
    // open, ioctl and close in the aggregate's order; poll and read are set by name afterwards.
    driver::SysCalls s{NodeOpen, NodeIoctl, NodeClose};
    s.poll = NodePoll;
    s.read = NodeRead;
    return s;
}

// The node is a single global, so each test first puts every field back to the same defaults as
// its initialisers.
void ResetNode() {
    const std::lock_guard lock(node.mutex);
    node.openErrno = 0;
    node.notV4l2 = false;
    node.caps = V4L2_CAP_RADIO | V4L2_CAP_TUNER | V4L2_CAP_RDS_CAPTURE | V4L2_CAP_READWRITE;
    node.tunerCaps = V4L2_TUNER_CAP_RDS | V4L2_TUNER_CAP_RDS_BLOCK_IO;
    node.readMost = 300;
    node.bytes.clear();
    node.refill = nullptr;
    node.gone = false;
    node.opened = 0;
}

// Each case changes one thing from a node that would be accepted, and checks the message given for
// it.
TEST(RadioNode, RefusesANodeWithoutBlocksToRead) {
    const struct {
        const char* name;
        std::function<void()> set;
        const char* device;
        const char* why;
    } cases[] = {
        {"missing", [] {}, "/dev/radio-none", "/dev/radio-none: no such device: no radio card, or its driver is not loaded"},
        {"not ours", [] { node.openErrno = EACCES; }, "/dev/radio-fake",
         "/dev/radio-fake: permission denied (join the group video: sudo adduser $USER video)"},
        {"not V4L2", [] { node.notV4l2 = true; }, "/dev/radio-fake", "/dev/radio-fake: is not a V4L2 device"},
        {"no RDS", [] { node.caps &= ~V4L2_CAP_RDS_CAPTURE; }, "/dev/radio-fake",
         "/dev/radio-fake: gives no RDS (its driver has no RDS capture)"},
        {"no read()", [] { node.caps &= ~V4L2_CAP_READWRITE; }, "/dev/radio-fake",
         "/dev/radio-fake: gives no RDS blocks to read (no read())"},
        {"RDS as controls", [] { node.tunerCaps = V4L2_TUNER_CAP_RDS | V4L2_TUNER_CAP_RDS_CONTROLS; }, "/dev/radio-fake",
         "/dev/radio-fake: gives RDS as controls only, not as blocks to read"},
    };
    for (const auto& c : cases) {
        ResetNode();
        c.set();
        RadioNodeSource source(NodeSys(), c.device);
        std::string why;
        EXPECT_FALSE(source.Start(why)) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        // A refused node must be closed again, including when the refusal comes after the open.
        EXPECT_EQ(node.opened, 0) << c.name << ": nothing left open";
    }
}

TEST(RadioNode, BlocksCutAnywhereComeWholeAndInOrder) {
    // 300 bytes is more than the 120 that 40 blocks fill, so that pass gets every block in one
    // read.
    for (const std::size_t most : {std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{300}}) {
        ResetNode();
        node.readMost = most;
        std::vector<v4l2_rds_data> sent;
        // i * 257 puts i in both bytes (i = 3 gives 0x0303), and the numbers run 0, 1, 2, 3 over
        // and over, so every block differs from its neighbours.
        for (int i = 0; i < 40; ++i) sent.push_back(Block(static_cast<std::uint16_t>(i * 257), static_cast<std::uint8_t>(i % 4)));
        Serve(sent);
        RadioNodeSource source(NodeSys(), "/dev/radio-fake");
        std::string why;
        ASSERT_TRUE(source.Start(why)) << why;
        std::vector<v4l2_rds_data> got;
        // At most 400 waits of 10 ms; a source that held back a partial block would run out of
        // waits here.
        for (int i = 0; i < 400 && got.size() < sent.size(); ++i) {
            ASSERT_NE(source.Wait(got, why, 10ms), BlockSource::Next::Gone) << why;
        }
        ASSERT_EQ(got.size(), sent.size()) << most << " bytes a read";
        for (std::size_t i = 0; i < sent.size(); ++i) {
            // The three bytes compared are lsb, msb and block.
            EXPECT_EQ(std::memcmp(&got[i], &sent[i], 3), 0) << most << " bytes a read, block " << i;
        }
        node.gone = true;
        EXPECT_EQ(source.Wait(got, why, 10ms), BlockSource::Next::Gone);
        EXPECT_EQ(why, "/dev/radio-fake: the device is gone");
        // Once gone, the source has closed the node by itself.
        EXPECT_EQ(node.opened, 0);
    }
}

// --- the decoder, fed block by block ----------------------------------------

// What must hold after every block: a name, a text, a type is shown only as
// the station whose PI is shown sends it, never part of it, never another's.
void ExpectTrusted(const RdsState& s, const std::string& where) {
    // An ASSERT here ends only this helper, so the caller goes on to the next block after a
    // failure.
    if (s.psComplete) {
        ASSERT_TRUE(s.piValid) << where << ": a name with no PI";
        const RdsProgramme* p = Programme(s.pi);
        ASSERT_NE(p, nullptr) << where;
        ASSERT_EQ(s.ps, Shown(p->ps)) << where << ": the name shown is not the whole name of PI " << s.pi;
    }
    if (s.rtComplete) {
        ASSERT_TRUE(s.piValid) << where << ": a text with no PI";
        const RdsProgramme* p = Programme(s.pi);
        ASSERT_NE(p, nullptr) << where;
        ASSERT_EQ(s.rt, Shown(p->rt)) << where << ": the text shown is not the whole text of PI " << s.pi;
    }
    // The type is checked only when a PI is also shown, since it is compared against that PI's
    // station.
    if (s.ptyValid && s.piValid) {
        const RdsProgramme* p = Programme(s.pi);
        ASSERT_NE(p, nullptr) << where;
        ASSERT_EQ(s.pty, p->pty) << where;
    }
}

// The state after the last block, plus what was shown on the way, which the final state alone
// would lose.
struct Heard {
    RdsState last;
    bool psEver = false;  // a name was shown at some block
    std::string lastPs, lastRt;  // the last name and text shown, at whichever block
    void Took(const RdsState& s) {
        psEver = psEver || s.psComplete;
        if (s.psComplete) lastPs = s.ps;
        if (s.rtComplete) lastRt = s.rt;
    }
};

// The simulator's chip polled every 20 ms as the kernel polls it, on the
// test's clock; events at their times (a station change).
Heard ThroughTheChip(ChipBus& bus, std::chrono::milliseconds length,
                     const std::map<long, std::optional<RdsProgramme>>& tunes = {}) {
    // Reads the chip at 0x22 directly, not through Saa6588Source, so callers must place the chip
    // there with Air(0x22).
    Saa6588 chip(0x22);
    EXPECT_TRUE(chip.Configure(bus));
    RdsDecoder decoder;
    Heard heard;
    auto tune = tunes.begin();
    // The first poll is one interval in, not at 0, and polls go on up to length inclusive.
    for (auto t = kSaa6588Poll; t <= length; t += kSaa6588Poll) {
        bus.now = t;
        // A tune is keyed by milliseconds and applied at the first poll at or after that time; at
        // most one tune is applied per poll.
        if (tune != tunes.end() && t.count() >= tune->first) {
            bus.chip.Tune(tune->second, bus.start + t);
            ++tune;
        }
        v4l2_rds_data block{};
        // A poll that gives nothing, or the same block again, adds nothing to the decoder.
        if (chip.Poll(bus, block) != Saa6588::Polled::Block) continue;
        decoder.Add(block);
        ExpectTrusted(decoder.State(), "at " + std::to_string(t.count()) + " ms");
        heard.Took(decoder.State());
    }
    heard.last = decoder.State();
    return heard;
}

// A radio node's blocks as the test lays them out.
Heard ThroughANode(const std::vector<v4l2_rds_data>& blocks) {
    // Also resets the node, so a test's earlier settings, such as readMost, do not carry over.
    ResetNode();
    Serve(blocks);
    RadioNodeSource source(NodeSys(), "/dev/radio-fake");
    std::string why;
    EXPECT_TRUE(source.Start(why)) << why;
    RdsDecoder decoder;
    Heard heard;
    std::size_t fed = 0;
    // Up to 1000 waits of 10 ms, ending as soon as every block has been fed.
    for (int i = 0; i < 1000 && fed < blocks.size(); ++i) {
        std::vector<v4l2_rds_data> got;
        if (source.Wait(got, why, 10ms) != BlockSource::Next::Blocks) continue;
        for (const v4l2_rds_data& b : got) {
            decoder.Add(b);
            ExpectTrusted(decoder.State(), "after block " + std::to_string(fed));
            heard.Took(decoder.State());
            ++fed;
        }
    }
    // Every block laid out must reach the decoder; a wait that never returns them is a failure
    // here.
    EXPECT_EQ(fed, blocks.size());
    heard.last = decoder.State();
    return heard;
}

// n whole cycles in a row, each with the same choice of name segments.
std::vector<v4l2_rds_data> Cycles(const RdsProgramme& p, int n, std::vector<int> psSegments = {0, 1, 2, 3}) {
    std::vector<v4l2_rds_data> out;
    for (int i = 0; i < n; ++i) Append(out, Cycle(p, psSegments));
    return out;
}

TEST(RdsDecoding, NamesShowOnlyWhenWhole) {
    const std::string textA = WithReturn(kRadioA.rt), textB = WithReturn(kRadioB.rt);
    // A trusted, then A's text begun (its segments 0 and 1), then B from its
    // text's segment 2 on: libv4l2rds checks only the segments' order, and
    // would end A's text with B's, and keep A's name as B's.
    std::vector<v4l2_rds_data> midText = Cycles(kRadioA, 2);
    // A's text segments 0 and 1 only, and the rest of that text is never sent.
    Append(midText, Rt(kRadioA, textA, 0));
    Append(midText, Rt(kRadioA, textA, 1));
    // B's text from segment 2 through 6, its last: the segment numbers go on from A's in order,
    // though the station is another.
    for (int s = 2; s < 7; ++s) Append(midText, Rt(kRadioB, textB, s));
    Append(midText, Cycles(kRadioB, 3));
    // A trusted, then B with its name's first two segments only: B's name is
    // never whole, and A's is not B's.
    std::vector<v4l2_rds_data> beforeWhole = Cycles(kRadioA, 2);
    // Only B's first two name segments, four times over: B's name is never whole.
    Append(beforeWhole, Cycles(kRadioB, 4, {0, 1}));
    // Six cycles with no name segment 2: the text is whole, the name never is.
    const std::vector<v4l2_rds_data> segmentMissing = Cycles(kRadioA, 6, {0, 1, 3});
    // A's text trusted, then four blocks lost: the last of the text's
    // segment 0 and the first three of the name's segment 1, whose block D
    // then ends the text's group in the numbers' order.
    std::vector<v4l2_rds_data> gap = Cycles(kRadioA, 2);
    std::vector<v4l2_rds_data> cut = Cycle(kRadioA);  // PS 0, RT 0, PS 1, RT 1, ...
    // Blocks 7 to 10 of the cycle: block D of RT segment 0 at 7, and A, B, C of PS segment 1 at 8,
    // 9, 10; PS segment 1's D at 11 is kept.
    cut.erase(cut.begin() + 7, cut.begin() + 11);
    Append(gap, cut);
    Append(gap, Cycles(kRadioA, 3));

    // At the end: the PI, whether a name shows; and the last name and text
    // shown on the way (a text can be between two hearings at the end).
    const struct {
        const char* name;
        std::function<Heard()> hear;
        std::uint16_t pi;
        bool psAtEnd;
        std::string lastPs, lastRt;  // empty: none ever shown
    } cases[] = {
        {"clean, from the chip", [] { ChipBus bus(Air(0x22)); return ThroughTheChip(bus, 20s); }, 0x2201, true, "RADIO A",
         kRadioA.rt},
        {"10 % of blocks beyond correction, from the chip",
         [] { ChipBus bus(Air(0x22, kRadioA, 0.10), 7); return ThroughTheChip(bus, 30s); }, 0x2201, true, "RADIO A", kRadioA.rt},
        {"10 % of blocks never received, from the chip",
         [] { ChipBus bus(Air(0x22, kRadioA, 0, 0.10), 7); return ThroughTheChip(bus, 30s); }, 0x2201, true, "RADIO A",
         kRadioA.rt},
        {"a station change mid-name, from the chip",
         [] { ChipBus bus(Air(0x22)); return ThroughTheChip(bus, 30s, {{6230, kRadioB}}); }, 0x2202, true, "RADIO BX",
         kRadioB.rt},
        {"a station change mid-name, 10 % beyond correction, from the chip",
         [] { ChipBus bus(Air(0x22, kRadioA, 0.10), 3); return ThroughTheChip(bus, 40s, {{9010, kRadioB}}); }, 0x2202, true,
         "RADIO BX", kRadioB.rt},
        {"clean, from a radio node", [] { return ThroughANode(Cycles(kRadioA, 3)); }, 0x2201, true, "RADIO A", kRadioA.rt},
        {"a name's segment 2 never sent", [segmentMissing] { return ThroughANode(segmentMissing); }, 0x2201, false, "",
         kRadioA.rt},
        {"a gap of four blocks joins two groups", [gap] { return ThroughANode(gap); }, 0x2201, true, "RADIO A", kRadioA.rt},
        {"a station change mid-text", [midText] { return ThroughANode(midText); }, 0x2202, true, "RADIO BX", kRadioB.rt},
        {"a station change before the new name is whole", [beforeWhole] { return ThroughANode(beforeWhole); }, 0x2202, false,
         "RADIO A", kRadioB.rt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Heard h = c.hear();
        // Every case's PI is one of the two stations, so the lookup never gives null here.
        const RdsProgramme& p = *Programme(c.pi);
        EXPECT_TRUE(h.last.piValid);
        EXPECT_EQ(h.last.pi, c.pi);
        EXPECT_TRUE(h.last.ptyValid);
        EXPECT_EQ(h.last.pty, p.pty);
        EXPECT_EQ(h.last.tp, p.tp);
        EXPECT_EQ(h.last.ta, p.ta);
        EXPECT_EQ(h.last.psComplete, c.psAtEnd);
        if (c.psAtEnd) {
            EXPECT_EQ(h.last.ps, c.lastPs);
        }
        // Where the station changed, the last name shown is B's; in the "before whole" case it is
        // still A's, shown before the change.
        EXPECT_EQ(h.lastPs, c.lastPs);
        EXPECT_EQ(h.lastRt, c.lastRt);
        // At least one group was decoded in every case.
        EXPECT_GT(h.last.groups, 0u);
    }
}

TEST(RdsDecoding, ANameNeverWholeIsNeverShown) {
    // Each case's stream, and what the decoder may show at its end.
    const struct {
        const char* name;
        std::vector<v4l2_rds_data> blocks;
        bool psAtEnd, rtAtEnd;
    } cases[] = {
        {"segment 2 never sent", Cycles(kRadioA, 6, {0, 1, 3}), false, true},
        {"only segments 0 and 1", Cycles(kRadioA, 6, {0, 1}), false, true},
        {"every block D beyond correction", [] {
             auto b = Cycles(kRadioA, 6);
             for (auto& x : b) {
                 // Every D of every group is marked, the name's and the text's alike, so neither
                 // may ever show.
                 if ((x.block & V4L2_RDS_BLOCK_MSK) == V4L2_RDS_BLOCK_D) x.block |= V4L2_RDS_BLOCK_ERROR;
             }
             return b;
         }(), false, false},
        {"every block C missing", [] {
             // Every block C is taken out, the name's groups' included; neither name nor text may
             // show at the end.
             std::vector<v4l2_rds_data> b;
             for (const auto& x : Cycles(kRadioA, 6)) {
                 if ((x.block & V4L2_RDS_BLOCK_MSK) != V4L2_RDS_BLOCK_C) b.push_back(x);
             }
             return b;
         }(), false, false},
    };
    for (const auto& c : cases) {
        const Heard h = ThroughANode(c.blocks);
        // Not only at the end: no block along the way may show a name.
        EXPECT_FALSE(h.psEver) << c.name << ": shown " << h.last.ps;
        EXPECT_EQ(h.last.psComplete, c.psAtEnd) << c.name;
        EXPECT_EQ(h.last.rtComplete, c.rtAtEnd) << c.name;
        if (c.rtAtEnd) {
            EXPECT_EQ(h.last.rt, kRadioA.rt) << c.name;
        }
    }
}

TEST(RdsDecoding, AResetDropsTheOldStation) {
    RdsDecoder decoder;
    for (const auto& b : Cycles(kRadioA, 3)) decoder.Add(b);
    ASSERT_TRUE(decoder.State().psComplete);
    ASSERT_EQ(decoder.State().ps, "RADIO A");
    // Forgets everything, the counters included: the state equals a default one.
    decoder.Reset();
    EXPECT_EQ(decoder.State(), RdsState{}) << "nothing of A trusted, nothing counted";
    // After the reset, one cycle of B's is not enough: each character twice.
    bool shown = false;
    for (const auto& b : Cycle(kRadioB)) {
        decoder.Add(b);
        ExpectTrusted(decoder.State(), "B's first cycle");
        shown = shown || decoder.State().psComplete;
    }
    EXPECT_FALSE(shown) << "a name heard once is not yet trusted";
    // After the second cycle, every character of B's name has been heard twice, and it shows.
    for (const auto& b : Cycle(kRadioB)) decoder.Add(b);
    EXPECT_EQ(decoder.State().ps, "RADIO BX");
    EXPECT_EQ(decoder.State().pi, 0x2202);
    EXPECT_EQ(RdsPtyName(10), "Pop Music");
    EXPECT_EQ(RdsPtyName(3), "Info");
    // 32 lies past the last type, 31, and gives an empty name.
    EXPECT_EQ(RdsPtyName(32), "");
}

// --- the feed on its thread ----------------------------------------------

// The node sends its station's cycles without end; the station is switched
// under the node's lock.
void OnTheAir(const RdsProgramme* p) {
    const std::lock_guard lock(node.mutex);
    // The lambda keeps only the station's pointer; each time the node runs dry it adds one whole
    // cycle of that station.
    node.refill = [p](std::deque<std::uint8_t>& bytes) {
        for (const v4l2_rds_data& b : Cycle(*p)) bytes.insert(bytes.end(), {b.lsb, b.msb, b.block});
    };
    // Bytes left from the earlier station are dropped, so after the switch the node sends only the
    // new one.
    node.bytes.clear();
}

// Waits at most 20 s, 100 ms at a time, for a shot of the given tuning whose whole name is the one
// asked for.
SharedRds WaitForName(RdsLease& lease, const std::string& name, std::uint64_t tuning) {
    SharedRds shot;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
        if (!lease.WaitFor(0, 100ms, shot)) continue;
        if (shot->tuning == tuning && shot->state.psComplete && shot->state.ps == name) return shot;
        // Gives up at once when the lease reports the feed lost, rather than waiting out the 20 s.
        if (!lease.Lost().empty()) break;
    }
    ADD_FAILURE() << "no shot named " << name << " in 20 s; lost: " << lease.Lost();
    // On failure the last shot seen, possibly empty, comes back after the failure is recorded.
    return shot;
}

TEST(RdsFeedTest, TakersShareEachShotAndARetuneForgetsTheStation) {
    ResetNode();
    OnTheAir(&kRadioA);
    auto feed = std::make_shared<RdsFeed>(std::make_unique<RadioNodeSource>(NodeSys(), "/dev/radio-fake"));
    std::atomic<int> woken{0};
    // Only this lease has a wake callback; woken counts how often it ran.
    RdsLease window(feed, [&] { ++woken; });
    RdsLease survey(feed, nullptr);
    std::string why;
    ASSERT_TRUE(feed->Start(nullptr, why)) << why;
    const SharedRds a = WaitForName(window, "RADIO A", 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->state.rt, kRadioA.rt);
    EXPECT_GT(woken.load(), 0);

    // The station goes quiet, so no shot comes after the retune's own.
    {
        const std::lock_guard lock(node.mutex);
        node.refill = nullptr;
        node.bytes.clear();
    }
    feed->Retune();
    SharedRds retuned, same;
    ASSERT_TRUE(window.Latest(retuned));
    ASSERT_TRUE(survey.Latest(same));
    // Both leases hold the same object, not two equal ones.
    EXPECT_EQ(same.get(), retuned.get()) << "one shot for every taker, never a copy";
    // B goes on the air only after the retuned shot has been taken, so that shot shows nothing of
    // either station.
    OnTheAir(&kRadioB);
    EXPECT_EQ(retuned->tuning, 1u);
    EXPECT_TRUE(retuned->changed);
    EXPECT_FALSE(retuned->state.psComplete) << "the old name is gone at once";
    EXPECT_FALSE(retuned->state.piValid);
    EXPECT_EQ(retuned->state.blocks, 0u);

    // Every shot after the retune, to the new name: never A's.
    SharedRds shot;
    const auto until = std::chrono::steady_clock::now() + 20s;
    bool named = false;
    while (!named && std::chrono::steady_clock::now() < until) {
        // Shots up to the retune's own are skipped, since they can still be A's.
        if (!survey.WaitFor(0, 100ms, shot) || shot->number <= retuned->number) continue;
        EXPECT_EQ(shot->tuning, 1u);
        ExpectTrusted(shot->state, "shot " + std::to_string(shot->number));
        // Any shot after the retune showing A's name is a fatal failure.
        ASSERT_NE(shot->state.ps, "RADIO A");
        named = shot->state.psComplete;
    }
    ASSERT_TRUE(named) << "B's name within 20 s";
    EXPECT_EQ(shot->state.ps, "RADIO BX");
    feed->Stop();
    // Stop closed the node.
    EXPECT_EQ(node.opened, 0);
}

TEST(RdsFeedTest, ANodeThatVanishesIsLost) {
    ResetNode();
    OnTheAir(&kRadioA);
    auto feed = std::make_shared<RdsFeed>(std::make_unique<RadioNodeSource>(NodeSys(), "/dev/radio-fake"));
    std::string why;
    ASSERT_TRUE(feed->Start(nullptr, why)) << why;
    RdsLease lease(feed, nullptr);
    WaitForName(lease, "RADIO A", 0);
    {
        const std::lock_guard lock(node.mutex);
        // Under the lock, since the feed's thread is reading the node.
        node.gone = true;
    }
    const auto until = std::chrono::steady_clock::now() + 20s;
    SharedRds shot;
    while (lease.Lost().empty() && std::chrono::steady_clock::now() < until) lease.WaitFor(0, 100ms, shot);
    EXPECT_EQ(lease.Lost(), "/dev/radio-fake: the device is gone");
}

// --- the simulator's settings ------------------------------------------------

std::optional<sim::SettingValue> FromMap(const std::string& key, void* context) {
    // The context is the test case's map; a missing key gives no value.
    const auto* values = static_cast<const std::map<std::string, std::string>*>(context);
    const auto it = values->find(key);
    if (it == values->end()) return std::nullopt;
    // The source is given as "ini:" + key, which starts every problem message below.
    return sim::SettingValue{it->second, "ini:" + key};
}

TEST(SimulatedSaa6588, ItsSettings) {
    const struct {
        const char* name;
        std::map<std::string, std::string> values;
        std::optional<std::uint8_t> address;
        std::optional<RdsProgramme> station;
        double errors, missing;
        std::vector<std::string> problems;
    } cases[] = {
        {"nothing set: a chip at 0x22 that hears no RDS", {}, 0x22, std::nullopt, 0, 0, {}},
        {"a station",
         {{"RdsAddress", "20"}, {"RdsPI", "0x2201"}, {"RdsPTY", "10"}, {"RdsPS", "\" RADIO \""}, {"RdsRT", "Hello"},
          {"RdsTP", "1"}, {"RdsErrorRate", "0.1"}, {"RdsMissingRate", "0.05"}},
         0x20, RdsProgramme{0x2201, 10, true, false, " RADIO ", "Hello"}, 0.1, 0.05, {}},
        {"no chip", {{"RdsAddress", "none"}}, std::nullopt, std::nullopt, 0, 0, {}},
        {"refused values",
         {{"RdsAddress", "0x24"}, {"RdsPI", "12345"}, {"RdsPTY", "32"}, {"RdsPS", "RADIO ONE"}, {"RdsErrorRate", "0,1"}},
         0x22, std::nullopt, 0, 0,
         {"ini:RdsAddress: ignoring unreadable setting RdsAddress=0x24: the SAA6588 answers at 20 or 22 (its address pin), or none",
          "ini:RdsPI: ignoring unreadable setting RdsPI=12345",
          "ini:RdsPTY: ignoring unreadable setting RdsPTY=32: a programme type is 0 to 31",
          "ini:RdsPS: ignoring unreadable setting RdsPS=RADIO ONE: at most 8 characters",
          "ini:RdsErrorRate: ignoring unreadable setting RdsErrorRate=0,1"}},
        {"a name without a PI", {{"RdsPS", "RADIO"}, {"RdsRT", "x"}}, 0x22, std::nullopt, 0, 0,
         {"ini:RdsPS: ignoring RdsPS=: no station is on the air without RdsPI="}},
        {"text beyond ASCII", {{"RdsPI", "2201"}, {"RdsPS", "RÁDIO"}}, 0x22, RdsProgramme{0x2201, 0, false, false, "", ""}, 0,
         0, {"ini:RdsPS: ignoring unreadable setting RdsPS=RÁDIO: printable ASCII only, which RDS's character table shares"}},
    };
    for (const auto& c : cases) {
        // The context is a void*, so the const map is passed without its const.
        const sim::SimConfig config = sim::ParseSimConfig(FromMap, const_cast<std::map<std::string, std::string>*>(&c.values));
        // "20" gives 0x20: the address is read as hexadecimal, and only 20, 22 or none are
        // accepted.
        EXPECT_EQ(config.Rds.Address, c.address) << c.name;
        ASSERT_EQ(config.Rds.Station.has_value(), c.station.has_value()) << c.name;
        if (c.station) {
            EXPECT_EQ(config.Rds.Station->pi, c.station->pi) << c.name;
            EXPECT_EQ(config.Rds.Station->pty, c.station->pty) << c.name;
            EXPECT_EQ(config.Rds.Station->tp, c.station->tp) << c.name;
            EXPECT_EQ(config.Rds.Station->ps, c.station->ps) << c.name;
            EXPECT_EQ(config.Rds.Station->rt, c.station->rt) << c.name;
        }
        // A refused rate leaves 0.
        EXPECT_EQ(config.Rds.ErrorRate, c.errors) << c.name;
        EXPECT_EQ(config.Rds.MissingRate, c.missing) << c.name;
        EXPECT_EQ(config.Problems, c.problems) << c.name;
    }
}

TEST(SimulatedSaa6588, SendsAtRdssRate) {
    // 1187.5 bit/s, 26 bits a block: 45.67 blocks, 11.42 groups a second.
    EXPECT_EQ(Saa6588Model::BlockOnAir(1s), 45u);
    EXPECT_EQ(Saa6588Model::BlockOnAir(3600s), 164423u);
    for (std::uint64_t k : {std::uint64_t{1}, std::uint64_t{45}, std::uint64_t{164423}}) {
        // BlockBegins(k) is the first instant at which k blocks are on the air; a nanosecond
        // before, there are k - 1.
        EXPECT_EQ(Saa6588Model::BlockOnAir(Saa6588Model::BlockBegins(k)), k);
        EXPECT_EQ(Saa6588Model::BlockOnAir(Saa6588Model::BlockBegins(k) - 1ns), k - 1);
    }
    // Polled every 20 ms for a minute, clean: every block reaches the
    // reader once, none twice.
    ChipBus bus(Air(0x22));
    Saa6588 chip(0x22);
    ASSERT_TRUE(chip.Configure(bus));
    std::uint64_t blocks = 0;
    // 60 s at one poll every 20 ms: 3000 polls.
    for (auto t = kSaa6588Poll; t <= 60s; t += kSaa6588Poll) {
        bus.now = t;
        v4l2_rds_data b{};
        if (chip.Poll(bus, b) == Saa6588::Polled::Block) ++blocks;
    }
    // The restart at 0 lets the chip take blocks from the first whole one.
    EXPECT_EQ(blocks, Saa6588Model::BlockOnAir(60s) - 1);
    // No station: no sync, nothing.
    ChipBus silent(Air(0x22, std::nullopt));
    Saa6588 none(0x22);
    ASSERT_TRUE(none.Configure(silent));
    // With no station there is no sync, so no poll in five seconds gives a block.
    for (auto t = kSaa6588Poll; t <= 5s; t += kSaa6588Poll) {
        silent.now = t;
        v4l2_rds_data b{};
        EXPECT_EQ(none.Poll(silent, b), Saa6588::Polled::Nothing);
    }
}

// --- the real simulator, its chip polled on the feed's thread ---------------

class RealSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        // Every simulator setting is cleared, so only what a test sets reaches the simulator.
        for (const char* key : {"ADDRESS", "STATIONS", "BUSCLOCK", "FAILRATE", "SEED", "LOG", "RDSADDRESS", "RDSPI",
                                "RDSPTY", "RDSPS", "RDSRT", "RDSTP", "RDSTA", "RDSERRORRATE", "RDSMISSINGRATE"}) {
            env.Unset(std::string("RASTEL_SIM_") + key);
        }
        env.Unset("RASTEL_CONFIG");
        // mkdtemp replaces the X's in place, so the path must be writable, and pattern.data() is.
        std::string pattern = (std::filesystem::temp_directory_path() / "rastel-rds-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // An empty ativideo.ini in the folder, so no settings file adds anything of its own.
        std::ofstream(folder / "ativideo.ini").flush();
        // The configuration and runtime folders both point at the temporary folder.
        env.Set("XDG_CONFIG_HOME", folder.string());
        env.Set("XDG_RUNTIME_DIR", folder.string());
    }
    void TearDown() override {
        // The feed goes first, while its library and bus are still there; then the library handle,
        // then the bus.
        feed.reset();
        // dlopen with RTLD_NOLOAD, when it succeeds, takes a reference that this dlclose gives
        // back.
        if (handle) dlclose(handle);
        bus.reset();
        std::filesystem::remove_all(folder);
    }

    testing::ScopedEnv env;
    std::filesystem::path folder;
    std::unique_ptr<I2cdll32> bus;
    void* handle = nullptr;
    std::shared_ptr<RdsFeed> feed;
};

TEST_F(RealSimulator, TheChipsStationThroughTheFeedAndAnotherAfterARetune) {
    // The station is set in the environment before the simulator's library is opened.
    env.Set("RASTEL_SIM_RDSPI", "2201");
    env.Set("RASTEL_SIM_RDSPTY", "10");
    env.Set("RASTEL_SIM_RDSPS", "RADIO A");
    env.Set("RASTEL_SIM_RDSRT", kRadioA.rt);
    env.Set("RASTEL_SIM_RDSTP", "1");
    env.Set("RASTEL_SIM_RDSERRORRATE", "0.05");
    bus = std::make_unique<I2cdll32>();
    ASSERT_TRUE(bus->OpenI2CBus(RASTEL_SIM_PATH));
    // RTLD_NOLOAD gives the handle of the library OpenI2CBus has already loaded, and loads nothing
    // anew.
    handle = dlopen(RASTEL_SIM_PATH, RTLD_NOW | RTLD_NOLOAD);
    const auto tune = reinterpret_cast<RastelSimRdsFunc>(dlsym(handle, RASTEL_SIM_RDS_ENTRY));
    ASSERT_NE(tune, nullptr);
    SerialBus serial(*bus);
    feed = std::make_shared<RdsFeed>(std::make_unique<Saa6588Source>(serial));
    std::string why;
    ASSERT_TRUE(feed->Start(nullptr, why)) << why;
    RdsLease lease(feed, nullptr);
    const SharedRds a = WaitForName(lease, "RADIO A", 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->state.pi, 0x2201);
    EXPECT_EQ(a->state.pty, 10);
    EXPECT_TRUE(a->state.tp);
    // The tuning goes on meanwhile on the same bus, from this thread.
    std::uint8_t status = 0;
    // This thread's transfer shares the bus with the feed's thread polling the chip; on this bus
    // false means it was made.
    EXPECT_FALSE(serial.I2CWriteRead(0xC1, {}, &status, 1));

    RastelSimRdsStation b{0x2202, 3, 0, 1, "RADIO BX", ""};
    std::strcpy(b.RT, kRadioB.rt.c_str());
    // The simulator's chip now sends B.
    tune(&b);
    // The retune makes the feed forget A, so the name asked for must come with tuning 1.
    feed->Retune();
    const SharedRds got = WaitForName(lease, "RADIO BX", 1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->state.pi, 0x2202);
    // TA set, which B's station as given to the simulator asks for.
    EXPECT_TRUE(got->state.ta);
    // The feed is stopped here, while serial, which its source reads through, still exists.
    feed->Stop();
}

}  // namespace
}  // namespace rastel
