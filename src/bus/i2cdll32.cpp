#include "bus/i2cdll32.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>


namespace rastel {

namespace {

// Rastel's own driver of that name, in the driver folder beside the program
// (lib/rastel next to bin/); empty when there is none.
std::string OwnDriverPath(const std::string& bareName) {
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof exe)) return {};
    std::string path(exe, static_cast<std::size_t>(n));
    path.erase(path.rfind('/') + 1);
    path += RASTEL_BIN_TO_DRIVERS "/" + bareName;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return path;
}

}  // namespace

I2cdll32::~I2cdll32() { CloseI2CBus(); }

bool I2cdll32::OpenI2CBus(const std::string& libraryName) {
    if (handle_) return false;
    openError_.clear();
    if (libraryName.size() >= kDriverNameBufferSize) {
        // Cutting the name would load some other library; refuse it instead.
        openError_ = "bus driver name is " + std::to_string(libraryName.size()) + " characters long, more than " +
                     std::to_string(kDriverNameBufferSize - 1) + "; not loaded";
        return false;
    }
    char name[kDriverNameBufferSize] = {};
    std::memcpy(name, libraryName.data(), libraryName.size());

    // A bare name is Rastel's own driver when our folder has it: dlopen alone
    // would search LD_LIBRARY_PATH before the program's RUNPATH and could load
    // another library of the same name. Otherwise the system's search, which
    // never looks in the current folder; a name with a slash is a path.
    const std::string own = libraryName.find('/') == std::string::npos ? OwnDriverPath(libraryName) : std::string();
    handle_ = ::dlopen(own.empty() ? name : own.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        openError_ = std::string("cannot load bus driver ") + name + ": " + (why ? why : "unknown error");
        return false;
    }
    ::dlerror();
    void* entry = ::dlsym(handle_, RASTEL_I2C_ENTRY_POINT);
    if (!entry) {
        const char* why = ::dlerror();
        openError_ = std::string("bus driver ") + name + " has no entry point " + RASTEL_I2C_ENTRY_POINT + ": " +
                     (why ? why : "symbol is null");
        return false;  // the library stays loaded; transfers then do nothing
    }
    access_ = reinterpret_cast<I2CAccessFunc>(entry);
    return true;
}

void I2cdll32::CloseI2CBus() {
    access_ = nullptr;
    if (handle_) {
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

bool I2cdll32::I2CWrite(std::uint8_t address, std::span<const std::uint8_t> data) {
    return Transfer(address, data, nullptr, 0);
}

bool I2cdll32::I2CWriteRead(std::uint8_t address, std::span<const std::uint8_t> data, std::uint8_t* buffer,
                            std::uint16_t count) {
    return Transfer(address, data, buffer, count);
}

bool I2cdll32::Transfer(std::uint8_t address, std::span<const std::uint8_t> data, std::uint8_t* buffer,
                        std::uint16_t count) {
    if (!access_) return false;
    if (data.size() > 0xFFFF) return true;  // WriteCount is 16 bits; never send a cut message

    // The driver gets a private copy, so it can never change the caller's bytes.
    std::uint8_t small[16];
    std::vector<std::uint8_t> large;
    std::uint8_t* copy = small;
    if (data.size() > sizeof small) {
        large.assign(data.begin(), data.end());
        copy = large.data();
    } else if (!data.empty()) {
        std::memcpy(small, data.data(), data.size());
    }

    TI2CRequest request{};
    request.BusAddress = address;
    request.ResultCode = 0;
    request.WriteCount = static_cast<std::uint16_t>(data.size());
    request.ReadCount = count;
    request.WriteData = data.empty() ? nullptr : copy;
    request.ReadData = count ? buffer : nullptr;
    access_(&request);
    return request.ResultCode != 0;
}

}  // namespace rastel
