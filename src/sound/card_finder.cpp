/*
 * Finds the ALSA capture device that belongs to a V4L2 node by comparing sysfs device links.
 * FindCardCapture first checks the node's name, then resolves the node's device folder under
 * root/sys/class/video4linux and lists root/sys/class/sound/card<N> in ascending card number. It
 * picks the first card whose device is that same folder, or else a sibling function in the same
 * parent folder. The chosen card's lowest pcmC<N>D<n>c entry and its id file fill the result; each
 * failure fills why instead.
 */
#include "sound/card_finder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace rastel {

namespace fs = std::filesystem;

namespace {

// A device's name up to its function: 0000:03:00 of 0000:03:00.1, 1-1:1 of
// 1-1:1.2. Functions of one device share it, and the folder they sit in.
std::string WithoutFunction(const std::string& name) {
    // Only the last dot counts. The result is empty when there is no dot, nothing follows it, or
    // the suffix is not all hex digits: 0000:03:00.a gives 0000:03:00, while 1-1:1 gives empty.
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return {};
    if (!std::all_of(name.begin() + static_cast<long>(dot) + 1, name.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return {};
    return name.substr(0, dot);
}

// Identical paths match. Otherwise both must sit in the same parent folder and share a non-empty
// stem, so 0000:03:00.0 and 0000:03:00.1 on one bus match, while two names without a function
// suffix never do.
bool SameCard(const fs::path& video, const fs::path& sound) {
    if (video == sound) return true;
    if (video.parent_path() != sound.parent_path()) return false;
    const std::string a = WithoutFunction(video.filename().string());
    return !a.empty() && a == WithoutFunction(sound.filename().string());
}

// Gives the decimal number after prefix, such as ("card12", "card") giving 12. It returns -1 when
// the prefix is missing, nothing follows it, or a non-digit appears. Once n exceeds 100000 before
// another digit it also returns -1, which keeps the int from overflowing.
int Number(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    int n = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || n > 100000) return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// The card's first capture device: pcmC<card>D<n>c in its folder.
int FirstCapture(const fs::path& card, int number) {
    // An unreadable folder ends the iteration through ec, so the result is -1 instead of an
    // exception.
    std::error_code ec;
    int first = -1;
    const std::string prefix = "pcmC" + std::to_string(number) + "D";
    for (const fs::directory_entry& e : fs::directory_iterator(card, ec)) {
        std::string name = e.path().filename().string();
        // Capture nodes end in 'c'. The letter is removed so that Number sees pcmC0D3 and yields
        // 3. Because the prefix carries this card's number, entries of other cards give -1, and
        // the lowest device number is kept.
        if (name.size() < 2 || name.back() != 'c') continue;
        name.pop_back();
        const int device = Number(name, prefix);
        if (device >= 0 && (first < 0 || device < first)) first = device;
    }
    return first;
}

}  // namespace

bool FindCardCapture(const std::string& root, const std::string& video, CardCapture& found, std::string& why) {
    std::error_code ec;
    // A link such as /dev/v4l/by-path/… names the node it points to.
    fs::path node(video);
    // Only a link is resolved; if canonical fails, the path as given is used.
    if (fs::is_symlink(node, ec)) {
        const fs::path target = fs::canonical(node, ec);
        if (!ec) node = target;
    }
    const std::string name = node.filename().string();
    // Only video<N>, radio<N> and vbi<N> names are accepted, because the name is looked up under
    // video4linux next.
    if (Number(name, "video") < 0 && Number(name, "radio") < 0 && Number(name, "vbi") < 0) {
        why = video + ": not a V4L2 device node (video<N>), so its sound card is not known";
        return false;
    }
    const fs::path sys = fs::path(root) / "sys/class";
    // The canonical path of the device link is the physical device folder that every card is
    // compared against below.
    const fs::path videoDevice = fs::canonical(sys / "video4linux" / name / "device", ec);
    if (ec) {
        why = video + ": no such V4L2 device in " + (sys / "video4linux").string() + " (" + ec.message() + ")";
        return false;
    }
    std::vector<std::pair<int, fs::path>> cards;
    for (const fs::directory_entry& e : fs::directory_iterator(sys / "sound", ec)) {
        const int number = Number(e.path().filename().string(), "card");
        if (number >= 0) cards.emplace_back(number, e.path());
    }
    // Pairs sort by card number first, so when several cards match, the lowest-numbered one wins
    // in each pass.
    std::sort(cards.begin(), cards.end());
    // The card on the node's own device before one on another function of it.
    for (const bool own : {true, false}) {
        for (const auto& [number, card] : cards) {
            std::error_code cardEc;
            const fs::path soundDevice = fs::canonical(card / "device", cardEc);
            if (cardEc) continue;
            // The first pass accepts only the very same device folder; the second pass accepts a
            // sibling function through SameCard.
            if (own ? soundDevice != videoDevice : !SameCard(videoDevice, soundDevice)) continue;
            const int device = FirstCapture(card, number);
            // A matching card without any capture device is skipped, and the search goes on.
            if (device < 0) continue;
            std::ifstream in(card / "id");
            std::string id;
            std::getline(in, id);
            while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
            // The id loses trailing whitespace such as the newline. A missing or empty id file
            // falls back to the card number.
            found = CardCapture{number, id.empty() ? std::to_string(number) : id, device};
            return true;
        }
    }
    why = video + ": no ALSA card with a capture device shares its device " + videoDevice.filename().string() +
          " (is the card's sound driver, such as saa7134-alsa, cx88-alsa or snd-bt87x, loaded?)";
    return false;
}

}  // namespace rastel
