#include "common/config_file.h"

#include <ini.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

namespace rastel {

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct Lookup {
    const std::string* section;
    const std::string* key;
    std::optional<std::string> value;
};

int OnIniEntry(void* user, const char* section, const char* name, const char* value) {
    auto* lookup = static_cast<Lookup*>(user);
    if (!lookup->value && strcasecmp(section, lookup->section->c_str()) == 0 &&
        strcasecmp(name, lookup->key->c_str()) == 0) {
        lookup->value = value;
    }
    return 1;  // keep going: a malformed later line must not hide an earlier match
}

}  // namespace

std::vector<std::string> ConfigSearchFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    const std::string configHome =
        EnvOr("XDG_CONFIG_HOME", (home && *home) ? std::string(home) + "/.config" : std::string());
    if (!configHome.empty() && configHome.front() == '/') folders.push_back(configHome);

    std::istringstream dirs(EnvOr("XDG_CONFIG_DIRS", "/etc/xdg"));
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && dir.front() == '/') folders.push_back(dir);
    }
    folders.push_back("/etc");
    return folders;
}

std::optional<std::string> FindConfigFile(const std::string& fileName) {
    for (const std::string& folder : ConfigSearchFolders()) {
        std::string path = folder + "/" + fileName;
        if (IsRegularFile(path)) return path;
    }
    return std::nullopt;
}

std::optional<std::string> ReadIniValue(const std::string& path, const std::string& section,
                                        const std::string& key) {
    Lookup lookup{&section, &key, std::nullopt};
    ini_parse(path.c_str(), OnIniEntry, &lookup);
    return lookup.value;
}

}  // namespace rastel
