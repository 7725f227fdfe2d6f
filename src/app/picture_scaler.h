#pragma once
#include <QRect>
#include <QSize>
#include <QTimer>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "picture/scale.h"

class QLabel;
class QPainter;
class QWidget;

namespace rastel {

// How the picture view scales each picture to its rectangle: not at all at
// the picture's own size; bilinear while the window is being resized (the
// screen's own filter, cheap enough for every size it passes through); a
// cubic filter of the picture room's once it has been still for a moment,
// while it keeps within its share of a field's time: where it takes longer
// at this size (a large window on a slow processor), bilinear again, so
// that every field is still shown.
class PictureScaler {
public:
    enum class Filter { None, Bilinear, Cubic };
    // view is repainted when it has become still.
    explicit PictureScaler(QWidget& view);
    // The view's size changes now.
    void Resized();
    // words: width * height 0xFFRRGGBB words.
    void Draw(QPainter& painter, const QRect& target, const std::uint32_t* words, int width, int height);
    Filter LastFilter() const { return last_; }
    int CubicPaints() const { return cubicPaints_; }
    bool Still() const { return !still_.isActive(); }

    static constexpr int kStillAfterMs = 250;
    static constexpr double kCubicBudgetMs = 8;  // of a field's 20 ms
    static constexpr int kOverBudget = 5;        // paints over it in a row that give it up at a size

private:
    QWidget& view_;
    QTimer still_;
    Filter last_ = Filter::None;
    CubicScaler cubic_;
    int cubicPaints_ = 0;
    int overBudget_ = 0;
    QSize tooSlowAt_;  // the size the cubic filter was given up at
    std::vector<std::uint32_t> scaled_;
};

// The picture at square pixels: its lines high, as wide as its aspect says
// (768x576 for PAL's 576 lines at 4:3).
QSize SquarePixelSize(int lines, double aspect);
// The lines of a picture on a standard (a v4l2_std_id): 480 on 525 lines, else 576.
int PictureLines(std::uint64_t standard);
// The window's size that gives its picture view that size, the rest of the
// window (below: what its labels and buttons take beside the view) around
// it, made smaller at the same aspect where the screen's room (available)
// is less.
QSize PictureWindowSize(QSize picture, QSize around, QSize available);
// Sizes a window not yet shown so that its view has the picture's size, as
// far as its screen allows; each of lines keeps a line's height, empty or
// not, so that the first frame's words take nothing from the picture. Kept
// from one opening to the next where the window lives while the program does.
void SizeToPicture(QWidget& window, QWidget& view, std::initializer_list<QLabel*> lines, QSize picture);

}  // namespace rastel
