#pragma once
#include <string>
#include <string_view>

namespace rastel {

// text for an XML or HTML attribute or element: & < > " escaped, the rest
// as it is (the station lists and the contact sheet are UTF-8 throughout).
std::string XmlText(std::string_view text);

}  // namespace rastel
