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

// The value of key in section of INI text, as Windows reads it: section and
// key names compare without regard to case, the first section of that name
// and the first key in it count, the value is the rest of its line after the
// "=", trimmed. Lines may be as long as they are: nothing is ever cut.
// Comment lines begin with ";" or "#". Nothing when the section or key is missing.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view section, std::string_view key);

// The same from a file. Nothing when the file cannot be read.
std::optional<std::string> ReadIniValue(const std::string& path, const std::string& section,
                                        const std::string& key);

}  // namespace rastel
