#include "transfer_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rastel::sim {

bool TransferLog::Open(const std::string& path, std::string& why) {
    // Appended to, never truncated, and only a regular file or a new one: a
    // Log= that names a device, a FIFO or a symbolic link (planted in a shared
    // folder, say) is refused rather than written through.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, O_WRONLY | O_APPEND);
    file_.reset(::fdopen(fd, "a"));
    if (!file_) {
        why = std::strerror(errno);
        ::close(fd);
        return false;
    }
    return true;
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
