#pragma once
#include <string>
#include <string_view>

namespace rastel {

// text as a JSON string, quotes included. The rooms without Qt write their
// JSON by hand, so this is the one place that gets strings right: control
// characters as \u00XX, and bytes that are not UTF-8 as U+FFFD, never raw.
std::string JsonString(std::string_view text);

}  // namespace rastel
