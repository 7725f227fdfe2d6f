#include "app/window_placement.h"

#include <algorithm>
#include <cstdlib>

namespace rastel {

namespace {

// The largest rectangles of area that meet none of taken: each taken one
// cuts every free rectangle it meets into what lies left, right, above and
// below it, each as wide or as tall as the rectangle it came from.
QList<QRect> FreeRectangles(const QRect& area, const QList<QRect>& taken) {
    QList<QRect> free{area};
    for (const QRect& t : taken) {
        QList<QRect> next;
        for (const QRect& f : std::as_const(free)) {
            if (!f.intersects(t)) {
                next.push_back(f);
                continue;
            }
            const QRect parts[] = {
                QRect(QPoint(f.left(), f.top()), QPoint(t.left() - 1, f.bottom())),
                QRect(QPoint(t.right() + 1, f.top()), QPoint(f.right(), f.bottom())),
                QRect(QPoint(f.left(), f.top()), QPoint(f.right(), t.top() - 1)),
                QRect(QPoint(f.left(), t.bottom() + 1), QPoint(f.right(), f.bottom())),
            };
            for (const QRect& p : parts) {
                if (p.isValid()) next.push_back(p);
            }
        }
        // One that lies inside another adds no room.
        free.clear();
        for (qsizetype i = 0; i < next.size(); ++i) {
            bool inside = false;
            for (qsizetype j = 0; j < next.size() && !inside; ++j) {
                inside = j != i && next[j].contains(next[i]) && (next[j] != next[i] || j < i);
            }
            if (!inside) free.push_back(next[i]);
        }
    }
    return free;
}

std::optional<QRect> Within(const QRect& screen, const QList<QRect>& taken, const QRect& near, QSize wanted, QSize least,
                            int gap) {
    QList<QRect> grown;
    for (const QRect& t : taken) grown.push_back(t.adjusted(-gap, -gap, gap, gap));
    std::optional<QRect> best;
    qint64 bestArea = 0;
    qint64 bestDistance = 0;
    for (const QRect& f : FreeRectangles(screen, grown)) {
        const QSize size = wanted.boundedTo(f.size());
        if (size.width() < least.width() || size.height() < least.height()) continue;
        // Centred on the main window as far as the room allows: beside it,
        // level with it.
        QRect r(QPoint(0, 0), size);
        r.moveLeft(std::clamp(near.center().x() - size.width() / 2, f.left(), f.right() - size.width() + 1));
        r.moveTop(std::clamp(near.center().y() - size.height() / 2, f.top(), f.bottom() - size.height() + 1));
        const qint64 area = qint64(size.width()) * size.height();
        const qint64 distance = std::abs(r.center().x() - near.center().x()) + std::abs(r.center().y() - near.center().y());
        if (!best || area > bestArea || (area == bestArea && distance < bestDistance)) {
            best = r;
            bestArea = area;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

std::optional<QRect> PlaceClear(const QRect& screen, const QList<QRect>& shown, QSize wanted, QSize least, int gap) {
    if (shown.isEmpty()) return std::nullopt;
    least = least.boundedTo(wanted);
    if (std::optional<QRect> r = Within(screen, shown, shown.front(), wanted, least, gap)) return r;
    return Within(screen, {shown.front()}, shown.front(), wanted, least, gap);
}

}  // namespace rastel
