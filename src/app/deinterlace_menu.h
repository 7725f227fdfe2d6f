#pragma once
#include <QMenu>

namespace rastel {

class Station;

// The picture window's choice of how fields become pictures: bob, weave or
// motion-adaptive, the station's own checked (Deinterlace= in [Picture]
// until the user picks another). Added to the window's menu, which its
// right button opens.
QMenu* AddDeinterlaceMenu(QWidget& window, Station& station);

}  // namespace rastel
