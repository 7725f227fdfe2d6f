/*
 * Finds, reads and parses INI configuration files. ConfigSearchFolders lists the XDG user folder,
 * the XDG system folders and /etc in that order, and FindConfigFile returns the first regular file
 * of the name among them. FindAtiVideoIni lets an environment variable take the place of that
 * search. LoadIniFile reads a file whole, up to a size cap, and hands the text to IniFile::Parse.
 * Find, Value and Line then look up its sections and keys without regard to case. Parse keeps only
 * the first section of each name, and Find returns the first key of a name within it.
 */
#include "config/config_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace rastel {

namespace {

// An unset variable and an empty one both give fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file counts as one.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    // Sizes are compared first, so strncasecmp never reads past either view.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view Trim(std::string_view s) {
    // No newline here: lines are split on it before trimming, and '\r' is trimmed so CRLF files
    // read the same.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<std::string> ConfigSearchFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    const std::string configHome =
        EnvOr("XDG_CONFIG_HOME", (home && *home) ? std::string(home) + "/.config" : std::string());
    // A relative XDG_CONFIG_HOME, or none with HOME unset, adds no user folder.
    if (!configHome.empty() && configHome.front() == '/') folders.push_back(configHome);

    std::istringstream dirs(EnvOr("XDG_CONFIG_DIRS", "/etc/xdg"));
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // Empty entries ("a::b") and relative ones are skipped.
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

std::optional<IniFile> IniFile::Parse(std::string_view text, std::string* error) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte order mark
    IniFile ini;
    Section* current = nullptr;  // nothing: outside any section, or in a repeated one
    // number counts from 1 and goes into error messages and each Key's line.
    for (std::size_t number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // A last line without a newline is taken whole; text ending in '\n' stops there, with no
        // empty line after it.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (raw.find('\0') != std::string_view::npos) {
            if (error) *error = "line " + std::to_string(number) + " holds a NUL byte";
            return std::nullopt;
        }
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // A '[' line with no ']' is ignored, and the section before it stays current.
            if (close == std::string_view::npos) continue;
            const std::string_view name = Trim(line.substr(1, close - 1));
            current = nullptr;
            bool seen = false;
            // After [video], a later [Video] sets current to null, so its keys are dropped until a
            // new section.
            for (const Section& s : ini.sections_) seen = seen || EqualIgnoringCase(s.name, name);
            if (!seen) current = &ini.sections_.emplace_back(Section{std::string(name), {}});
            continue;
        }
        // Keys before any section are dropped.
        if (!current) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // Split at the first '=': "a = b=c" gives key "a" and value "b=c"; either may be empty.
        current->keys.push_back({std::string(Trim(line.substr(0, equals))), std::string(Trim(line.substr(equals + 1))), number});
    }
    return ini;
}

const IniFile::Key* IniFile::Find(std::string_view section, std::string_view key) const {
    for (const Section& s : sections_) {
        if (!EqualIgnoringCase(s.name, section)) continue;
        for (const Key& k : s.keys) {
            if (EqualIgnoringCase(k.name, key)) return &k;
        }
        // Only the first section of the name is searched.
        return nullptr;
    }
    return nullptr;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
    const Key* k = Find(section, key);
    return k ? std::optional<std::string>(k->value) : std::nullopt;
}

std::optional<std::size_t> IniFile::Line(std::string_view section, std::string_view key) const {
    const Key* k = Find(section, key);
    return k ? std::optional<std::size_t>(k->line) : std::nullopt;
}

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section, std::string_view key) {
    const std::optional<IniFile> ini = IniFile::Parse(text);
    // A parse error and a missing key both give nullopt.
    return ini ? ini->Value(section, key) : std::nullopt;
}

IniLoad LoadIniFile(const std::string& path) {
    IniLoad load;
    const auto fail = [&](const std::string& why) {
        load.error = path + ": " + why;
        return load;
    };
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // fail leaves file empty and prefixes the path to the reason.
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(std::strerror(err));
    }
    // Checked on the opened descriptor, not the path, so what is read is what was checked.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file");
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return fail(std::strerror(err));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked after each append, so a file of exactly kMaxIniBytes is accepted.
        if (text.size() > kMaxIniBytes) {
            ::close(fd);
            return fail("larger than " + std::to_string(kMaxIniBytes / 1024) + " KiB; not read");
        }
    }
    ::close(fd);
    std::string why;
    load.file = IniFile::Parse(text, &why);
    // Parse fails only on a NUL byte, and its message carries the line number.
    if (!load.file) return fail(why);
    return load;
}

std::optional<std::string> FindAtiVideoIni() {
    // The named path is returned as given, without checking that it exists; an empty value falls
    // back to the search.
    if (const char* named = std::getenv("RASTEL_CONFIG"); named && *named) return std::string(named);
    return FindConfigFile(kAtiVideoIni);
}

}  // namespace rastel
