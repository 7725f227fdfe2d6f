#include <algorithm>

#include "picture/capture.h"

namespace rastel {

// In a file of its own: reading the settings needs the names, not the
// capture node and libv4lconvert behind it.
std::optional<v4l2_std_id> StandardNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, v4l2_std_id> kNames[] = {
        {"PAL-BG", V4L2_STD_PAL_BG},     {"PAL-DK", V4L2_STD_PAL_DK},     {"PAL-I", V4L2_STD_PAL_I},
        {"PAL", V4L2_STD_PAL},           {"SECAM-DK", V4L2_STD_SECAM_DK}, {"SECAM-L", V4L2_STD_SECAM_L},
        {"SECAM", V4L2_STD_SECAM},
    };
    for (const auto& [n, id] : kNames) {
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return a == (b >= 'a' && b <= 'z' ? static_cast<char>(b - 'a' + 'A') : b);
            })) {
            return id;
        }
    }
    return std::nullopt;
}

}  // namespace rastel
