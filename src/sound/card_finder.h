#pragma once
#include <string>

namespace rastel {

// The ALSA card that belongs to a video device: the one whose sysfs device
// is the video node's own (saa7134-alsa), or another function of the same
// device beside it (cx88-alsa and bt87x on the PCI card's audio function,
// an USB device's audio interface).
struct CardCapture {
    int card = -1;
    std::string id;   // the card's id, as /proc/asound/cards shows it
    int device = 0;   // its first capture device
    std::string Hw() const { return "hw:CARD=" + id + ",DEV=" + std::to_string(device); }
    std::string PlugHw() const { return "plug" + Hw(); }
};

// video: a V4L2 node (/dev/video0, or a link to one); root: where sysfs is
// mounted, "/" but for tests. False with the reason, naming the node.
bool FindCardCapture(const std::string& root, const std::string& video, CardCapture& found, std::string& why);

}  // namespace rastel
