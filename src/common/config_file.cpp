/*
 * Locates and reads configuration. ConfigSearchFolders builds the XDG search list, FindConfigFile
 * returns the first regular file of a given name in it, and FindAtiVideoIni prefers the path in
 * RASTEL_CONFIG over that search. FindIniValue scans INI text line by line for one key of one
 * section, and ReadIniValue loads a whole file into memory and hands it to FindIniValue.
 */
#include "common/config_file.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

namespace rastel {

namespace {

// An empty variable counts as unset, so XDG_CONFIG_HOME= falls back like a missing one.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts; folders and missing paths
    // do not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    // The length check comes first: strncasecmp over a.size() alone would accept b when a is only
    // its prefix.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view Trim(std::string_view s) {
    // '\n' is not in the set because lines are already split on it; '\r' removes the end of CRLF
    // lines.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<std::string> ConfigSearchFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    // With neither HOME nor XDG_CONFIG_HOME set, configHome is empty and the check below skips it.
    const std::string configHome =
        EnvOr("XDG_CONFIG_HOME", (home && *home) ? std::string(home) + "/.config" : std::string());
    if (!configHome.empty() && configHome.front() == '/') folders.push_back(configHome);

    std::istringstream dirs(EnvOr("XDG_CONFIG_DIRS", "/etc/xdg"));
    // Splitting on ':' yields empty pieces for "::" or a trailing colon; the check below drops
    // them along with relative paths.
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

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section, std::string_view key) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte order mark
    bool inSection = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // A last line without '\n' consumes the rest of the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // A '[' line without ']' is skipped: it neither opens nor closes a section.
            if (close == std::string_view::npos) continue;
            // Once the first matching section was entered, the next header of any name ends the
            // search, even one of the same name.
            if (inSection) return std::nullopt;  // only the first matching section counts
            // The name between the brackets is trimmed, so "[ Tuner ]" matches section "tuner".
            inSection = EqualIgnoringCase(Trim(line.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // The key is what stands before the first '=', so the value may hold more of them: "Type =
        // a=b" yields "a=b".
        if (EqualIgnoringCase(Trim(line.substr(0, equals)), key)) return std::string(Trim(line.substr(equals + 1)));
    }
    return std::nullopt;
}

std::optional<std::string> ReadIniValue(const std::string& path, const std::string& section,
                                        const std::string& key) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FindIniValue(text, section, key);
}

std::optional<std::string> FindAtiVideoIni() {
    // The named path is returned without checking that it exists; reading it then yields nothing
    // when it cannot be opened.
    if (const char* named = std::getenv("RASTEL_CONFIG"); named && *named) return std::string(named);
    return FindConfigFile(kAtiVideoIni);
}

}  // namespace rastel
