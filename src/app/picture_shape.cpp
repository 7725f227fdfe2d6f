/*
 * Gives the picture window full screen and a choice of aspect, and resizes the window when the
 * picture's shape changes. The constructor adds a checkable full-screen action and three exclusive
 * aspect actions to the window, then watches events on both the window and the view. SetFullScreen
 * hides the visible widgets below the picture and removes the layout's margins, and Restore brings
 * both back through the shared hidden_ and margins_. Follow asks the station for each shot's
 * aspect; a new width or height calls FitWindow, which sets refits_ so that the view's next resize
 * events can correct the width again.
 */
#include "app/picture_shape.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>
#include <cstdlib>

#include "picture/aspect_image.h"
#include "station/station.h"

namespace rastel {

QRect FittedRect(const QRect& area, double ratio) {
    QRect target = area;
    // For example, an area of 800x600 at 16:9 gives 800 > 1066.7 as false, so the height becomes
    // 450 and the rectangle is centred with its top at 75.
    if (target.width() > target.height() * ratio) {
        target.setWidth(static_cast<int>(std::lround(target.height() * ratio)));
    } else {
        target.setHeight(static_cast<int>(std::lround(target.width() / ratio)));
    }
    target.moveCenter(area.center());
    return target;
}

PictureShape::PictureShape(QWidget& window, QWidget& view, Station& station, std::vector<QWidget*> below)
    : QObject(&window), window_(window), view_(view), station_(station), below_(std::move(below)) {
    fullScreen_ = new QAction(tr("Full screen"), &window_);
    fullScreen_->setObjectName("pictureFullScreen");
    fullScreen_->setCheckable(true);
    fullScreen_->setShortcut(Qt::Key_F);
    fullScreen_->setShortcutContext(Qt::WindowShortcut);
    connect(fullScreen_, &QAction::triggered, this, [this](bool on) { SetFullScreen(on); });
    window_.addAction(fullScreen_);
    auto* separator = new QAction(&window_);
    separator->setSeparator(true);
    window_.addAction(separator);
    // A QActionGroup is exclusive by default, so only one aspect is checked at a time.
    modes_ = new QActionGroup(this);
    const struct {
        AspectMode mode;
        QString text;
        const char* name;
    } kModes[] = {{AspectMode::Automatic, tr("Aspect: automatic (as the broadcast signals)"), "pictureAspectAuto"},
                  {AspectMode::Standard4x3, tr("Aspect: 4:3"), "pictureAspect4x3"},
                  {AspectMode::Wide16x9, tr("Aspect: 16:9"), "pictureAspect16x9"}};
    for (const auto& m : kModes) {
        QAction* action = modes_->addAction(m.text);
        action->setObjectName(m.name);
        action->setCheckable(true);
        // The mode is stored as an int so ShowMode can match each action against the station's
        // mode.
        action->setData(static_cast<int>(m.mode));
        connect(action, &QAction::triggered, this, [this, mode = m.mode] { SetMode(mode); });
        window_.addAction(action);
    }
    // This checks the mode the station already holds when the window is made.
    ShowMode();
    // The menu of the window's actions wherever it is opened, the picture too.
    window_.setContextMenuPolicy(Qt::ActionsContextMenu);
    // The view is watched for resizes and double clicks, and the window for Esc and window-state
    // changes.
    window_.installEventFilter(this);
    view_.installEventFilter(this);
}

bool PictureShape::FullScreen() const { return window_.isFullScreen(); }

void PictureShape::SetFullScreen(bool on) {
    // Asking for the state the window is already in does nothing, so repeated triggers are
    // harmless.
    if (on == FullScreen()) return;
    if (on) {
        // Only the picture, as a television shows it.
        hidden_.clear();
        for (QWidget* w : below_) {
            if (w->isVisible()) hidden_.push_back(w), w->hide();
        }
        if (QLayout* layout = window_.layout()) {
            // The margins are saved so that Restore can put them back.
            margins_ = layout->contentsMargins();
            layout->setContentsMargins(0, 0, 0, 0);
        }
        window_.showFullScreen();
    } else {
        window_.showNormal();
        Restore();
    }
    // This keeps the check mark in step when the change comes from a double click or Esc rather
    // than from the action.
    fullScreen_->setChecked(on);
}

void PictureShape::Restore() {
    for (QWidget* w : hidden_) w->show();
    hidden_.clear();
    if (QLayout* layout = window_.layout()) layout->setContentsMargins(margins_);
}

void PictureShape::SetMode(AspectMode mode) {
    station_.SetPictureAspectMode(mode);
    ShowMode();
}

void PictureShape::ShowMode() {
    for (QAction* a : modes_->actions()) a->setChecked(a->data().toInt() == static_cast<int>(station_.PictureAspectMode()));
}

PictureAspect PictureShape::Follow(const PictureShot& shot) {
    const PictureAspect now = station_.AspectOf(shot);
    if (!(now == current_)) {
        // A change in the other fields, such as the letterbox rows, is only stored; the window is
        // resized only when the shape itself changes.
        const bool turned = now.width != current_.width || now.height != current_.height;
        current_ = now;
        if (turned) FitWindow();
    }
    return current_;
}

// With no known aspect, the frame is returned as it is.
RgbFrame PictureShape::Stored(const RgbFrame& frame) const { return current_.known ? AtAspect(frame, current_) : frame; }

void PictureShape::FitWindow() {
    // Only a visible window in its normal state is resized.
    if (window_.isFullScreen() || window_.isMaximized() || !window_.isVisible()) return;
    // The picture keeps its height and takes the width of its new shape;
    // the rest of the window keeps what it had beside it.
    const int width = static_cast<int>(std::lround(view_.height() * current_.Ratio()));
    // The view's next three resizes may correct the width, since wrapped labels can change the
    // view's height.
    refits_ = 3;
    window_.resize(window_.width() + width - view_.width(), window_.height());
}

bool PictureShape::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == &view_ && refits_ > 0) {
        --refits_;
        const int width = static_cast<int>(std::lround(view_.height() * current_.Ratio()));
        // Being within a pixel counts as settled, and full screen or maximised stops the
        // corrections.
        if (std::abs(width - view_.width()) <= 1 || window_.isFullScreen() || window_.isMaximized()) {
            refits_ = 0;
        } else {
            window_.resize(window_.width() + width - view_.width(), window_.height());
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == &view_) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            SetFullScreen(!FullScreen());
            // Returning true consumes the double click.
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && watched == &window_) {
        // Esc out of full screen, and nothing more: out of it, Esc is the
        // window's own.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && FullScreen()) {
            SetFullScreen(false);
            // Consuming the key stops the window's own Esc handling from also running, since that
            // handling closes the window.
            return true;
        }
    } else if (event->type() == QEvent::WindowStateChange && watched == &window_) {
        // Left by the window manager's own means: the rest comes back too.
        if (!FullScreen() && !hidden_.empty()) Restore();
        fullScreen_->setChecked(FullScreen());
    }
    // All other events pass on unchanged.
    return QObject::eventFilter(watched, event);
}

}  // namespace rastel
