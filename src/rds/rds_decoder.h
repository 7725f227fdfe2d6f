#pragma once
#include <linux/videodev2.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct v4l2_rds;
struct v4l2_rds_group;

namespace rastel {

// What the decoder trusts of the station it hears. A field counts only when
// its flag says so; a name is there whole or not at all.
struct RdsState {
    bool piValid = false;
    std::uint16_t pi = 0;  // programme identification
    bool ptyValid = false;
    std::uint8_t pty = 0;  // programme type, 0..31 (RDS's table, not RBDS's)
    bool tpValid = false, tp = false;  // traffic programme
    bool taValid = false, ta = false;  // traffic announcement now
    // The programme service name, without the blanks that pad it to eight
    // characters; empty and false until all eight have been received.
    bool psComplete = false;
    std::string ps;
    // The radio text, up to its carriage return or its 64th character,
    // without trailing blanks; empty and false until it is whole.
    bool rtComplete = false;
    std::string rt;
    // Since the last reset: blocks given, the groups they made, and the
    // blocks the chip marked as beyond correction.
    std::uint64_t blocks = 0, groups = 0, blockErrors = 0;

    bool operator==(const RdsState&) const = default;
};

// Whether two states trust the same things, whatever their counts.
bool SameTrust(RdsState a, RdsState b);

// The programme type's name in RDS's table, as libv4l2rds names it ("Pop
// Music"); empty for a value outside 0..31.
std::string RdsPtyName(std::uint8_t pty);

// Blocks (as a radio node's read() gives them, or as the SAA6588 reader
// makes them) decoded by libv4l2rds: its own rules decide when a field is
// valid and when a name is complete. Two rules of our own lie on top, where
// the library would report a text or a name that was not received whole:
// for a change of station, and for a radio text whose groups were joined
// across a gap (see Add).
class RdsDecoder {
public:
    RdsDecoder();
    ~RdsDecoder();
    RdsDecoder(const RdsDecoder&) = delete;
    RdsDecoder& operator=(const RdsDecoder&) = delete;

    // One block; true when what is trusted changed (the counts aside).
    bool Add(const v4l2_rds_data& block);
    const RdsState& State() const { return state_; }
    // Forgets everything, as after a retune: nothing of the last station is
    // trusted any more.
    void Reset();

private:
    void ConfirmText(const v4l2_rds_group& completed);
    bool TextConfirmed() const;
    // What is trusted, from the library's handle; true when it changed.
    bool Rebuild();

    v4l2_rds* rds_;
    RdsState state_;
    // The blocks of the group being received, so that a group of another
    // station can be given again to a decoder that has forgotten the last.
    std::array<v4l2_rds_data, 4> group_{};
    std::size_t inGroup_ = 0;
    // The PI of the groups the decoder's names were gathered from.
    std::optional<std::uint16_t> heard_;
    // The radio text the library holds as complete, and which of its
    // segments have come again since, alike (bit n: segment n).
    std::optional<std::string> text_;
    std::uint16_t confirmed_ = 0;
    bool textVersionB_ = false;  // its groups are 2B: two characters a segment
};

}  // namespace rastel
