#pragma once
#include <QMargins>
#include <QObject>
#include <QRect>
#include <vector>

#include "picture/feed.h"
#include "picture/wss.h"

class QAction;
class QActionGroup;
class QWidget;

namespace rastel {

class Station;

// The picture window's shape, as a television set's: full screen (F, a
// double click on the picture; Esc leaves it, and only it), and the aspect,
// automatic from the broadcast's signalling or 4:3 or 16:9 from the window's
// menu, the window turning to each shape the picture takes. Installed on the
// window by it; the window keeps its own keys.
class PictureShape final : public QObject {
    Q_OBJECT
public:
    // below: what the window shows beneath the picture, hidden in full screen.
    PictureShape(QWidget& window, QWidget& view, Station& station, std::vector<QWidget*> below);

    // The shape to show this frame in; the window is turned to it when it
    // changes (not in full screen or maximised, where the screen decides).
    PictureAspect Follow(const PictureShot& shot);
    const PictureAspect& Current() const { return current_; }
    // The frame as it is saved or copied: at the shape shown where one is
    // known, in square pixels, as rastelctl's snapshot stores it.
    RgbFrame Stored(const RgbFrame& frame) const;
    void SetFullScreen(bool on);
    bool FullScreen() const;
    void SetMode(AspectMode mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitWindow();
    void ShowMode();
    void Restore();  // what full screen hid

    QWidget& window_;
    QWidget& view_;
    Station& station_;
    std::vector<QWidget*> below_;
    std::vector<QWidget*> hidden_;  // of below_, those full screen hid
    // Fits left for the window to settle in: words beneath the picture that
    // wrap otherwise in the new width give the picture another height.
    int refits_ = 0;
    QMargins margins_;              // the layout's, which full screen takes away
    PictureAspect current_;
    QAction* fullScreen_;
    QActionGroup* modes_;
};

// The largest rectangle of ratio that fits in area, centred.
QRect FittedRect(const QRect& area, double ratio);

}  // namespace rastel
