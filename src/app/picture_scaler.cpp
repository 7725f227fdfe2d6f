#include "app/picture_scaler.h"

#include <linux/videodev2.h>

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace rastel {

namespace {
// What a window manager's frame may add above the window and beside it.
constexpr int kTitleBar = 32, kFrameSides = 24;
}  // namespace

PictureScaler::PictureScaler(QWidget& view) : view_(view) {
    still_.setSingleShot(true);
    still_.setInterval(kStillAfterMs);
    // The picture may not change (a still source, a lost device): the
    // better filter is not left for the next frame to bring.
    QObject::connect(&still_, &QTimer::timeout, &view_, [this] { view_.update(); });
}

void PictureScaler::Resized() { still_.start(); }

void PictureScaler::Draw(QPainter& painter, const QRect& target, const std::uint32_t* words, int width, int height) {
    const QImage image(reinterpret_cast<const uchar*>(words), width, height, width * 4, QImage::Format_RGB32);
    if (target.size() == QSize(width, height)) {
        last_ = Filter::None;
        painter.drawImage(target.topLeft(), image);
    } else if (!Still() || target.size() == tooSlowAt_) {
        last_ = Filter::Bilinear;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, image);
    } else {
        last_ = Filter::Cubic;
        ++cubicPaints_;
        const auto started = std::chrono::steady_clock::now();
        cubic_.Scale(words, width, height, target.width(), target.height(), scaled_);
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        overBudget_ = took > kCubicBudgetMs ? overBudget_ + 1 : 0;
        if (overBudget_ >= kOverBudget) tooSlowAt_ = target.size(), overBudget_ = 0;
        painter.drawImage(target.topLeft(), QImage(reinterpret_cast<const uchar*>(scaled_.data()), target.width(), target.height(),
                                                   target.width() * 4, QImage::Format_RGB32));
    }
}

QSize SquarePixelSize(int lines, double aspect) {
    if (lines <= 0 || !(aspect > 0)) return {};
    return {static_cast<int>(std::lround(lines * aspect)), lines};
}

int PictureLines(std::uint64_t standard) {
    return (standard & V4L2_STD_525_60) && !(standard & V4L2_STD_625_50) ? 480 : 576;
}

QSize PictureWindowSize(QSize picture, QSize around, QSize available) {
    if (picture.isEmpty()) return picture + around;
    const double room = std::min({1.0, static_cast<double>(available.width() - around.width()) / picture.width(),
                                  static_cast<double>(available.height() - around.height()) / picture.height()});
    const double fit = std::max(room, 0.25);
    return QSize(static_cast<int>(std::lround(picture.width() * fit)), static_cast<int>(std::lround(picture.height() * fit))) + around;
}

void SizeToPicture(QWidget& window, QWidget& view, std::initializer_list<QLabel*> lines, QSize picture) {
    for (QLabel* label : lines) {
        label->setText("X");
        label->setMinimumHeight(label->heightForWidth(400));
        label->clear();
    }
    QLayout* layout = window.layout();
    if (!layout) return;
    layout->activate();
    const QSize around = window.sizeHint() - view.sizeHint();
    const QSize room = window.screen() ? window.screen()->availableGeometry().size() - QSize(kFrameSides, kTitleBar) : QSize(1024, 768);
    window.resize(PictureWindowSize(picture, around, room));
    // The labels' wrapping may take a line or two from the view: given back,
    // as a picture a few lines short of its own size would be scaled for nothing.
    // Where the screen is too small for the picture's own width, the view
    // keeps the width it has and gets the height of the picture's shape.
    for (int i = 0; i < 3; ++i) {
        layout->setGeometry(window.rect());  // not shown yet: laid out here, at this size
        const int width = std::min(view.width(), picture.width());
        const int height = static_cast<int>(std::lround(static_cast<double>(width) * picture.height() / picture.width()));
        const QSize missing(width - view.width(), height - view.height());
        if (missing == QSize(0, 0)) break;
        window.resize(window.size() + missing);
    }
}

}  // namespace rastel
