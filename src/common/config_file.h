#pragma once
#include <optional>
#include <string>
#include <vector>

namespace rastel {

// Folders searched for a configuration file, most specific first:
// $XDG_CONFIG_HOME (or ~/.config), each folder of $XDG_CONFIG_DIRS
// (or /etc/xdg), then /etc. Relative entries are ignored, as XDG asks.
std::vector<std::string> ConfigSearchFolders();

// The first existing file of that name in ConfigSearchFolders().
std::optional<std::string> FindConfigFile(const std::string& fileName);

// The first value of key in section of an INI file; names compare
// case-insensitively. Nothing when the file, section or key is missing.
std::optional<std::string> ReadIniValue(const std::string& path, const std::string& section,
                                        const std::string& key);

}  // namespace rastel
