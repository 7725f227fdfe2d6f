#include "transfer_log.h"

namespace rastel::sim {

bool TransferLog::Open(const std::string& path) {
    file_.reset(std::fopen(path.c_str(), "w"));
    return file_ != nullptr;
}

void TransferLog::Record(const TI2CRequest& r) {
    if (!file_) return;
    std::FILE* f = file_.get();
    std::fprintf(f, "%s %02X [", r.ReadCount && !r.WriteCount ? "R" : (r.ReadCount ? "WR" : "W"), r.BusAddress);
    for (std::uint16_t i = 0; r.WriteData && i < r.WriteCount; ++i) std::fprintf(f, i ? " %02X" : "%02X", r.WriteData[i]);
    std::fputc(']', f);
    if (r.ReadCount && r.ReadData && r.ResultCode == 0) {
        std::fputs(" -> [", f);
        for (std::uint16_t i = 0; i < r.ReadCount; ++i) std::fprintf(f, i ? " %02X" : "%02X", r.ReadData[i]);
        std::fputc(']', f);
    }
    if (r.ResultCode == 0) {
        std::fputs(" ok\n", f);
    } else {
        std::fprintf(f, " fail %u\n", r.ResultCode);
    }
    std::fflush(f);
}

}  // namespace rastel::sim
