#include "bus/i2cdll32.h"

#include <dlfcn.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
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

std::vector<std::string> Split(const std::string& text, const char* separators) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (std::strchr(separators, c)) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

bool IsRegular(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folders of /etc/ld.so.conf and the files it includes, then the
// defaults, as ldconfig reads them.
void SystemLibraryFolders(const std::string& conf, std::vector<std::string>& folders, int depth = 0) {
    std::ifstream in(conf);
    for (std::string line; depth < 8 && std::getline(in, line);) {
        line.erase(0, line.find_first_not_of(" \t"));
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (line.rfind("include", 0) == 0 && line.size() > 7 && (line[7] == ' ' || line[7] == '\t')) {
            std::string pattern = line.substr(line.find_first_not_of(" \t", 7));
            if (pattern.front() != '/') pattern = conf.substr(0, conf.rfind('/') + 1) + pattern;
            glob_t found{};
            if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
                for (std::size_t i = 0; i < found.gl_pathc; ++i) SystemLibraryFolders(found.gl_pathv[i], folders, depth + 1);
            }
            ::globfree(&found);
        } else if (!line.empty() && line.front() == '/') {
            folders.push_back(line);
        }
    }
}

// Where dlopen would find a bare name, without the current folder. An empty
// or relative entry of LD_LIBRARY_PATH ("$LD_LIBRARY_PATH:/x" with the
// variable unset) makes the dynamic linker look in whatever folder the
// program was started in; then the search is done here, over the absolute
// entries and the system's folders only. Empty: not found.
std::string SearchWithoutCurrentFolder(const std::string& bareName) {
    const char* env = std::getenv("LD_LIBRARY_PATH");
    if (!env) return bareName;
    const std::vector<std::string> entries = Split(env, ":;");
    bool unsafe = false;
    for (const std::string& e : entries) unsafe = unsafe || e.empty() || e.front() != '/';
    if (!unsafe) return bareName;
    std::vector<std::string> folders;
    for (const std::string& e : entries) {
        if (!e.empty() && e.front() == '/') folders.push_back(e);
    }
    SystemLibraryFolders("/etc/ld.so.conf", folders);
    for (const char* d : {"/lib64", "/usr/lib64", "/lib", "/usr/lib"}) folders.emplace_back(d);
    for (const std::string& folder : folders) {
        if (IsRegular(folder + "/" + bareName)) return folder + "/" + bareName;
    }
    return {};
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

    if (libraryName.empty()) {
        openError_ = "no bus driver named (an empty name would load the program itself)";
        return false;
    }
    const bool bare = libraryName.find('/') == std::string::npos;
    if (!bare && libraryName.front() != '/') {
        // Resolved against whatever folder the program was started in, and
        // its constructor would run before anything is checked.
        openError_ = "bus driver " + libraryName + " is a relative path: a path must be absolute (a bare name is a driver name)";
        return false;
    }
    // A bare name is Rastel's own driver when our folder has it: dlopen alone
    // would search LD_LIBRARY_PATH before the program's RUNPATH and could load
    // another library of the same name. Otherwise the system's search, which
    // never looks in the current folder; a name with a slash is a path.
    std::string path = bare ? OwnDriverPath(libraryName) : libraryName;
    if (path.empty()) {
        path = SearchWithoutCurrentFolder(libraryName);
        if (path.empty()) {
            openError_ = "cannot load bus driver " + libraryName +
                         ": not in the absolute folders of LD_LIBRARY_PATH nor the system's (its empty or relative "
                         "entries would name the current folder, and are not searched)";
            return false;
        }
    }
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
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

void* I2cdll32::Entry(const char* name) const { return handle_ && access_ ? ::dlsym(handle_, name) : nullptr; }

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
