#include "rds/rds_decoder.h"

#include <libv4l2rds.h>

#include <algorithm>
#include <new>

namespace rastel {

namespace {

std::string Trimmed(const std::uint8_t* text, std::size_t length, bool leading) {
    std::size_t begin = 0, end = length;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
    while (leading && begin < end && text[begin] == ' ') ++begin;
    return std::string(reinterpret_cast<const char*>(text) + begin, end - begin);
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
}

bool RdsDecoder::Add(const v4l2_rds_data& block) {
    const RdsState before = state_;
    ++state_.blocks;
    if ((block.block & V4L2_RDS_BLOCK_ERROR) || (block.block & V4L2_RDS_BLOCK_MSK) == V4L2_RDS_BLOCK_INVALID) {
        ++state_.blockErrors;
    }
    group_[inGroup_++ % group_.size()] = block;
    const std::uint32_t groups = rds_->rds_statistics.group_cnt;
    v4l2_rds_data given = block;  // the library's signature takes it writable
    v4l2_rds_add(rds_, &given);
    if (rds_->rds_statistics.group_cnt != groups) {
        ++state_.groups;
        // The library completes a group from four blocks in a row, so the
        // last four given are that group.
        const std::uint16_t pi = v4l2_rds_get_group(rds_)->pi;
        if (heard_ && *heard_ != pi) {
            // A group of another programme: the tuner is elsewhere now, and
            // nobody said so. The library would keep the last station's name
            // and text as valid under the new PI (it ties neither to the PI),
            // and it would finish the radio text it was gathering with this
            // station's segments, since it checks only their order: a text
            // begun by one station and ended by another, reported whole. So
            // everything gathered is forgotten and this group is the first
            // the decoder hears. A PI damaged past the chip's notice costs
            // the names one cycle, no more.
            v4l2_rds_reset(rds_, true);
            for (std::size_t i = 0; i < group_.size(); ++i) {
                v4l2_rds_data again = group_[(inGroup_ + i) % group_.size()];
                v4l2_rds_add(rds_, &again);
            }
        }
        heard_ = pi;
    }
    Rebuild();
    return !SameTrust(before, state_);
}

void RdsDecoder::Rebuild() {
    const std::uint32_t valid = rds_->valid_fields;
    state_.piValid = valid & V4L2_RDS_PI;
    state_.pi = state_.piValid ? rds_->pi : 0;
    state_.ptyValid = valid & V4L2_RDS_PTY;
    state_.pty = state_.ptyValid ? rds_->pty : 0;
    state_.tpValid = valid & V4L2_RDS_TP;
    state_.tp = state_.tpValid && rds_->tp;
    state_.taValid = valid & V4L2_RDS_TA;
    state_.ta = state_.taValid && rds_->ta;
    // The library sets V4L2_RDS_PS only once each of the eight characters
    // has come twice alike, and V4L2_RDS_RT once the text has come in order
    // up to its carriage return or its last segment.
    state_.psComplete = valid & V4L2_RDS_PS;
    state_.ps = state_.psComplete ? Trimmed(rds_->ps, 8, true) : std::string();
    state_.rtComplete = valid & V4L2_RDS_RT;
    state_.rt = state_.rtComplete ? Trimmed(rds_->rt, std::min<std::size_t>(rds_->rt_length, 64), false) : std::string();
}

}  // namespace rastel
