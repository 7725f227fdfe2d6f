#pragma once
#include <rastel/i2c_request.h>

#include <cstdio>
#include <memory>
#include <string>

namespace rastel::sim {

// One line per transfer: "W C0 [0D 0E 8E 91] ok", "R C1 [] -> [42] ok",
// "W C6 [00] fail 1". Flushed at once, so a test can read it while the
// program runs.
class TransferLog {
public:
    // Appends to path; false, with the reason, when it cannot be written
    // or is not a regular file.
    bool Open(const std::string& path, std::string& why);
    void Record(const TI2CRequest& r);

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
};

}  // namespace rastel::sim
