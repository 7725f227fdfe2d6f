#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rastel {

// Folders searched for a configuration file, most specific first:
// $XDG_CONFIG_HOME (or ~/.config), each folder of $XDG_CONFIG_DIRS
// (or /etc/xdg), then /etc. Relative entries are ignored, as XDG asks.
std::vector<std::string> ConfigSearchFolders();

// The first existing file of that name in ConfigSearchFolders().
std::optional<std::string> FindConfigFile(const std::string& fileName);

// The card's settings file, which the program and its drivers read alike:
// the file RASTEL_CONFIG names (rastelctl --config sets it), or the first
// ativideo.ini of ConfigSearchFolders().
inline constexpr const char* kAtiVideoIni = "ativideo.ini";
std::optional<std::string> FindAtiVideoIni();

// No real ativideo.ini comes near this; a larger file is refused rather than
// read into memory whole.
inline constexpr std::size_t kMaxIniBytes = 1024 * 1024;

// An INI file read once, looked up as Windows reads it: section and key names
// compare without regard to case, the first section of a name and the first
// key in it count, the value is the rest of its line after the "=", trimmed.
// Lines may be as long as they are: nothing is ever cut. Comment lines begin
// with ";" or "#".
class IniFile {
public:
    // Nothing, with the reason, when a line holds a NUL byte: the value would
    // be cut there by anyone who reads it as a C string.
    static std::optional<IniFile> Parse(std::string_view text, std::string* error = nullptr);

    // Nothing when the section or key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // The line (from 1) that Value reads, so that a value refused can be
    // pointed at; nothing when the section or key is missing.
    std::optional<std::size_t> Line(std::string_view section, std::string_view key) const;

private:
    struct Key {
        std::string name;
        std::string value;
        std::size_t line;
    };
    struct Section {
        std::string name;
        std::vector<Key> keys;
    };
    const Key* Find(std::string_view section, std::string_view key) const;
    std::vector<Section> sections_;
};

// A file read and parsed; error names the file and what is wrong with it.
struct IniLoad {
    std::optional<IniFile> file;
    std::string error;
};
// Refuses what is not a regular file (a folder, a device, a FIFO that would
// block) and anything over kMaxIniBytes.
IniLoad LoadIniFile(const std::string& path);

// The value of key in section of INI text, as IniFile reads it.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view section, std::string_view key);

}  // namespace rastel
