#include "rds/rds_decoder.h"

#include <libv4l2rds.h>

#include <algorithm>
#include <new>
#include <string_view>

namespace rastel {

namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;

std::string_view Trimmed(const std::uint8_t* text, std::size_t length, bool leading) {
    std::size_t begin = 0, end = length;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
    while (leading && begin < end && text[begin] == ' ') ++begin;
    return std::string_view(reinterpret_cast<const char*>(text) + begin, end - begin);
}

}  // namespace

bool SameTrust(RdsState a, RdsState b) {
    a.blocks = a.groups = a.blockErrors = 0;
    b.blocks = b.groups = b.blockErrors = 0;
    return a == b;
}

std::string RdsPtyName(std::uint8_t pty) {
    if (pty > 31) return {};
    // The library names the handle's value; a handle of our own asks it.
    v4l2_rds* rds = v4l2_rds_create(false);
    if (!rds) return {};
    rds->pty = pty;
    const char* name = v4l2_rds_get_pty_str(rds);
    std::string result = name ? name : "";
    v4l2_rds_destroy(rds);
    return result;
}

RdsDecoder::RdsDecoder() : rds_(v4l2_rds_create(false)) {
    if (!rds_) throw std::bad_alloc();
}

RdsDecoder::~RdsDecoder() { v4l2_rds_destroy(rds_); }

void RdsDecoder::Reset() {
    v4l2_rds_reset(rds_, true);
    state_ = {};
    inGroup_ = 0;
    heard_.reset();
    text_.reset();
    confirmed_ = 0;
    textVersionB_ = false;
}

bool RdsDecoder::Add(const v4l2_rds_data& block) {
    ++state_.blocks;
    if ((block.block & V4L2_RDS_BLOCK_ERROR) || (block.block & V4L2_RDS_BLOCK_MSK) == V4L2_RDS_BLOCK_INVALID) {
        ++state_.blockErrors;
    }
    group_[inGroup_++ % group_.size()] = block;
    const std::uint32_t groups = rds_->rds_statistics.group_cnt;
    v4l2_rds_data given = block;  // the library's signature takes it writable
    v4l2_rds_add(rds_, &given);
    // The library changes what it holds only with the block that completes
    // a group.
    if (rds_->rds_statistics.group_cnt == groups) return false;
    ++state_.groups;
    // The library completes a group from four blocks in a row, so the last
    // four given are that group.
    const std::uint16_t pi = v4l2_rds_get_group(rds_)->pi;
    if (heard_ && *heard_ != pi) {
        // A group of another programme: the tuner is elsewhere now, and
        // nobody said so. The library would keep the last station's name and
        // text as valid under the new PI (it ties neither to the PI), and it
        // would finish the radio text it was gathering with this station's
        // segments, since it checks only their order: a text begun by one
        // station and ended by another, reported whole. So everything
        // gathered is forgotten and this group is the first the decoder
        // hears. A PI damaged past the chip's notice costs the names one
        // cycle, no more.
        v4l2_rds_reset(rds_, true);
        for (std::size_t i = 0; i < group_.size(); ++i) {
            v4l2_rds_data again = group_[(inGroup_ + i) % group_.size()];
            v4l2_rds_add(rds_, &again);
        }
    }
    heard_ = pi;
    ConfirmText(*v4l2_rds_get_group(rds_));
    return Rebuild();
}

void RdsDecoder::ConfirmText(const v4l2_rds_group& group) {
    // The library joins blocks into a group by their numbers alone, and a
    // gap of four blocks, or eight, leaves the numbers in order: the SAA6588
    // keeps the last block it received while it misses some, and its reader
    // (as the kernel's) drops a block whose number it has just seen, so a
    // group's first blocks can meet another group's last. The library takes
    // each character of the name only when it comes twice alike, which such
    // a group does not survive; the radio text it takes as it comes, and
    // would report whole a text with another group's characters in it. So
    // the text it holds is shown once each of its segments has come again,
    // alike, as the name's characters must.
    const bool valid = rds_->valid_fields & V4L2_RDS_RT;
    const std::string_view held =
        valid ? std::string_view(reinterpret_cast<const char*>(rds_->rt), std::min<std::size_t>(rds_->rt_length, 64))
              : std::string_view();
    if (valid != text_.has_value() || (valid && *text_ != held)) {
        // A new text, or none: the group that made it is its first hearing.
        if (valid) text_.emplace(held);
        else text_.reset();
        confirmed_ = 0;
        return;
    }
    if (!text_ || group.group_id != 2) return;
    const std::string& t = *text_;
    const bool a = group.group_version == 'A';
    textVersionB_ = !a;
    const std::size_t perSegment = a ? 4 : 2;
    const std::size_t segment = group.data_b_lsb & 0x0F;
    const std::size_t first = segment * perSegment;
    if (first > t.size()) return;  // a segment past the text's end says nothing of it
    const std::uint8_t chars[4] = {a ? group.data_c_msb : group.data_d_msb, a ? group.data_c_lsb : group.data_d_lsb,
                                   group.data_d_msb, group.data_d_lsb};
    bool alike = true;
    for (std::size_t i = 0; i < perSegment; ++i) {
        const std::size_t at = first + i;
        if (at < t.size()) alike = alike && chars[i] == static_cast<std::uint8_t>(t[at]);
        else if (at == t.size()) alike = alike && chars[i] == kCarriageReturn;
    }
    confirmed_ = alike ? static_cast<std::uint16_t>(confirmed_ | 1u << segment) : 0;
}

bool RdsDecoder::TextConfirmed() const {
    if (!text_) return false;
    // The segments up to the one with the carriage return, or all sixteen
    // of a text that fills them.
    const std::size_t perSegment = textVersionB_ ? 2 : 4;
    const std::size_t full = 16 * perSegment;
    const std::size_t last = text_->size() < full ? text_->size() / perSegment : 15;
    const std::uint16_t needed = static_cast<std::uint16_t>((2u << last) - 1);
    return (confirmed_ & needed) == needed;
}

bool RdsDecoder::Rebuild() {
    bool changed = false;
    const auto set = [&changed](auto& field, auto value) {
        if (field != value) field = value, changed = true;
    };
    const auto setText = [&changed](std::string& field, std::string_view value) {
        if (field != value) field.assign(value), changed = true;
    };
    const std::uint32_t valid = rds_->valid_fields;
    const bool pi = valid & V4L2_RDS_PI, pty = valid & V4L2_RDS_PTY, tp = valid & V4L2_RDS_TP, ta = valid & V4L2_RDS_TA;
    set(state_.piValid, pi);
    set(state_.pi, pi ? rds_->pi : std::uint16_t{0});
    set(state_.ptyValid, pty);
    set(state_.pty, pty ? rds_->pty : std::uint8_t{0});
    set(state_.tpValid, tp);
    set(state_.tp, tp && rds_->tp);
    set(state_.taValid, ta);
    set(state_.ta, ta && rds_->ta);
    // The library sets V4L2_RDS_PS only once each of the eight characters
    // has come twice alike, and V4L2_RDS_RT once the text has come in order
    // up to its carriage return or its last segment.
    const bool ps = valid & V4L2_RDS_PS;
    set(state_.psComplete, ps);
    setText(state_.ps, ps ? Trimmed(rds_->ps, 8, true) : std::string_view());
    const bool rt = (valid & V4L2_RDS_RT) && TextConfirmed();
    set(state_.rtComplete, rt);
    setText(state_.rt, rt ? Trimmed(rds_->rt, std::min<std::size_t>(rds_->rt_length, 64), false) : std::string_view());
    return changed;
}

}  // namespace rastel
