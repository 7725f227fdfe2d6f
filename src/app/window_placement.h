#pragma once
#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

namespace rastel {

// Where a window of the program's opens: in the screen's free area, clear of
// the windows already shown (each with a gap around it), as large as it
// wants to be up to what the room allows but not below least, and as near
// the main window as that room allows. First clear of every window in
// shown; where the screen has no such room, clear of the main window alone
// (shown's first), which every other window refers to. Nothing when even
// that has no room: the window system then places it. The rectangles are
// frames; wanted and least are frame sizes too.
std::optional<QRect> PlaceClear(const QRect& screen, const QList<QRect>& shown, QSize wanted, QSize least, int gap = 8);

}  // namespace rastel
