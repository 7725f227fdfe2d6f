#include "app/picture_window.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cmath>

#include "app/picture_shape.h"
#include "app/sound_panel.h"
#include "app/deinterlace_menu.h"
#include "app/tform1.h"
#include "common/format_freq.h"
#include "common/output_file.h"
#include "picture/png_file.h"
#include "survey/survey.h"

namespace rastel {

QString PictureClassText(PictureClass kind) {
    static const char* const kNames[] = {QT_TRANSLATE_NOOP("rastel::PictureWindow", "colour picture"),
                                         QT_TRANSLATE_NOOP("rastel::PictureWindow", "picture without colour"),
                                         QT_TRANSLATE_NOOP("rastel::PictureWindow", "no picture")};
    return QCoreApplication::translate("rastel::PictureWindow", kNames[static_cast<int>(kind)]);
}

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PictureView::Show(SharedShot shot, const PictureAspect& aspect, std::chrono::steady_clock::time_point arrived) {
    shot_ = std::move(shot);
    arrived_ = arrived;
    aspect_ = aspect;
    update();
}

// The largest rectangle of the picture's shape that fits, centred.
QRect PictureView::PictureRect() const { return FittedRect(rect(), aspect_.Ratio()); }

void PictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect target = PictureRect();
    const QRegion around = QRegion(rect()).subtracted(target);
    for (const QRect& r : around) painter.fillRect(r, Qt::black);
    if (shot_ && !shot_->frame.Empty() && shot_->xrgb.size() == static_cast<std::size_t>(shot_->frame.width) * shot_->frame.height) {
        // The feed's words, shared, not a copy, in the screen's own pixel
        // form; of a letterbox only the rows of its picture.
        const int top = static_cast<int>(std::lround(aspect_.top * shot_->frame.height));
        const int bottom = static_cast<int>(std::lround(aspect_.bottom * shot_->frame.height));
        scaler_.Draw(painter, target, shot_->xrgb.data() + static_cast<std::size_t>(top) * shot_->frame.width, shot_->frame.width,
                     bottom - top);
    } else {
        painter.fillRect(target, QColor(32, 32, 32));
    }
    if (arrived_ != std::chrono::steady_clock::time_point{}) {
        paintDelaysMs_.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - arrived_).count());
        arrived_ = {};
    }
}

void PictureView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scaler_.Resized();
}

PictureWindow::PictureWindow(TForm1& form) : QWidget(nullptr, Qt::Window), form_(form) {
    setObjectName("PictureWindow");
    setWindowTitle(tr("Picture"));
    view_ = new PictureView(this);
    view_->setAccessibleName(tr("Picture"));
    tuning_ = new QLabel(this);
    kind_ = new QLabel(this);
    QFont bold = kind_->font();
    bold.setBold(true);
    kind_->setFont(bold);
    decoder_ = new QLabel(this);
    figures_ = new QLabel(this);
    // A reason can be long: wrapped, it keeps the window within the screen
    // and its buttons in view.
    for (QLabel* label : {tuning_, kind_, decoder_, figures_}) label->setWordWrap(true);
    tuning_->setObjectName("pictureTuning");
    kind_->setObjectName("pictureClass");
    decoder_->setObjectName("pictureDecoder");
    figures_->setObjectName("pictureFigures");
    save_ = new QPushButton(tr("Save as PNG..."), this);
    copy_ = new QPushButton(tr("Copy"), this);
    save_->setEnabled(false);
    copy_->setEnabled(false);

    auto* facts = new QVBoxLayout;
    facts->addWidget(tuning_);
    facts->addWidget(kind_);
    facts->addWidget(decoder_);
    facts->addWidget(figures_);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(save_);
    buttons->addWidget(copy_);
    buttons->addStretch();
    auto* below = new QHBoxLayout;
    below->addLayout(facts, 1);
    below->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(below);
    connect(save_, &QPushButton::clicked, this, &PictureWindow::SaveAs);
    connect(copy_, &QPushButton::clicked, this, &PictureWindow::Copy);
    // ---- The card's sound: its words (and what stands in its way) under the picture's
    // class with the mode beside them, mute and volume under the buttons ----
    sound_ = new SoundPanel(form_, this, true);
    sound_->Words()->setWordWrap(true);
    sound_->SetLineInWords(true);
    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(sound_->Words(), 1);
    soundRow->addWidget(sound_->Mode(), 0, Qt::AlignTop);
    facts->insertLayout(facts->indexOf(kind_) + 1, soundRow);
    const int soundAt = buttons->count() - 1;  // above the stretch
    buttons->insertWidget(soundAt, sound_->Volume());
    buttons->insertWidget(soundAt, sound_->Mute());
    sound_->Volume()->setMaximumWidth(save_->sizeHint().width());
    // ---- end of the sound's block ----
    shape_ = new PictureShape(*this, *view_, form_.Tuner(),
                              {tuning_, kind_, sound_->Words(), decoder_, figures_, save_, copy_, sound_->Mode(), sound_->Mute(),
                               sound_->Volume()});
    AddDeinterlaceMenu(*this, form_.Tuner());
    SizeToPicture(*this, *view_, {tuning_, kind_, decoder_, figures_},
                  SquarePixelSize(PictureLines(form_.Tuner().Settings().picture.standard), 4.0 / 3.0));
    ShowTuning();
}

PictureWindow::~PictureWindow() { Close(); }

bool PictureWindow::Streaming() const { return lease_ != nullptr; }

void PictureWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Open();
    sound_->Begin();  // as the picture: while the window is shown
}

void PictureWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Closed or minimised: the device is let go, and nothing streams.
    if (!isVisible() || isMinimized()) Close();
    if (!isVisible() || isMinimized()) sound_->End();  // and no sound
}

void PictureWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PictureWindow::Open() {
    if (Streaming()) return;
    haveFrame_ = false;
    shot_.reset();  // the lease counts its frames afresh
    save_->setEnabled(false);
    copy_->setEnabled(false);
    view_->Show(nullptr, shape_->Current());
    kind_->setText(tr("Waiting for the picture..."));
    decoder_->clear();
    figures_->clear();
    std::string why;
    // Called on the feed's thread: it only asks this window's loop to look,
    // once however many frames come before it does.
    lease_ = form_.Tuner().LeasePicture(
        [this] {
            if (!wakePending_.exchange(true)) QMetaObject::invokeMethod(this, [this] { FrameArrived(); }, Qt::QueuedConnection);
        },
        why, true);
    if (!lease_) {
        kind_->setText(tr("No picture: %1").arg(QString::fromStdString(why)) + "\n" +
                       tr("To use another device, set Device= in [Picture] of %1.").arg(SettingsFileShown()));
    }
    ShowTuning();
}

// The settings file the station read, where a Device= would go; with none
// found, the first place it is looked for. The home folder as "~".
QString PictureWindow::SettingsFileShown() const {
    const std::optional<std::string>& read = form_.Tuner().Settings().configPath;
    QString path = read ? QString::fromStdString(*read)
                        : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/ativideo.ini";
    const QString home = QDir::homePath();
    if (home != "/" && path.startsWith(home + "/")) path = "~" + path.mid(home.size());
    return path;
}

void PictureWindow::Close() {
    lease_.reset();  // its waker has run for the last time once this returns
    wakePending_ = false;
}

void PictureWindow::FrameArrived() {
    wakePending_ = false;
    if (!lease_) return;
    if (lease_->Latest(shot_)) ShowShot();
    // The last frames before a loss are shown, then the reason.
    if (const std::string lost = lease_->Lost(); !lost.empty()) {
        kind_->setText(tr("No picture: %1").arg(QString::fromStdString(lost)));
        decoder_->clear();
        form_.Say(Severity::Warning, "no picture: " + lost);
        Close();
    }
}

void PictureWindow::ShowShot() {
    haveFrame_ = true;
    save_->setEnabled(true);
    copy_->setEnabled(true);
    view_->Show(shot_, shape_->Follow(*shot_), shot_->arrived);
    ShowTuning();
    const QString kind = PictureClassText(shot_->quality.kind);
    if (kind_->text() != kind) kind_->setText(kind);
    QString flags;
    if (!shot_->decoder.known) {
        flags = tr("The decoder does not say");
    } else {
        flags = QStringList{shot_->decoder.signal ? tr("signal") : tr("no signal"),
                            shot_->decoder.horizontalLock ? tr("horizontal lock") : tr("no horizontal lock"),
                            shot_->decoder.colour ? tr("colour") : tr("no colour")}
                    .join(", ");
    }
    if (decoder_->text() != flags) decoder_->setText(flags);
    const QLocale locale = form_.InterfaceLocale();
    const QString figures = tr("chroma %1, noise %2")
                                .arg(locale.toString(shot_->quality.chroma, 'f', 2), locale.toString(shot_->quality.noise, 'f', 2));
    if (figures_->text() != figures) figures_->setText(figures);
}

void PictureWindow::ShowTuning() {
    const TuningState& s = form_.Tuner().State();
    QString text = QString::fromStdString(FormatFreq(s.LastFreq > 0 ? s.LastFreq : s.LowFreq)) + " MHz";
    if (s.LastFreq > 0) {
        std::string channel;
        int offsetKhz = 0;
        NearestChannel(s, s.LastFreq, channel, offsetKhz);
        if (!channel.empty() && std::abs(offsetKhz) <= 500) {
            text += "  \u00b7  " + QString::fromStdString(channel);
            if (offsetKhz != 0) text += QString::fromStdString((offsetKhz > 0 ? " +" : " ") + std::to_string(offsetKhz) + " kHz");
        }
    }
    if (tuning_->text() != text) tuning_->setText(text);
}

QImage PictureWindow::Image() const {
    if (!haveFrame_ || !shot_ || shot_->frame.Empty()) return {};
    const RgbFrame frame = shape_->Stored(shot_->frame);
    return QImage(frame.rgb.data(), frame.width, frame.height, frame.width * 3, QImage::Format_RGB888).copy();
}

void PictureWindow::Copy() {
    const QImage image = Image();
    if (!image.isNull()) QApplication::clipboard()->setImage(image);
}

void PictureWindow::SaveAs() {
    if (!haveFrame_) return;
    // The frame of the moment the button was pressed, not of when the dialog
    // closes: held, since the feed never writes a shot it has handed on.
    const SharedShot shot = shot_;
    const RgbFrame frame = shape_->Stored(shot->frame);  // as rastelctl's snapshot stores it
    QString path = QFileDialog::getSaveFileName(this, tr("Save the picture"), QString(), tr("PNG picture (*.png)"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += ".png";
    std::string error;
    const std::vector<std::uint8_t> png = EncodePng(frame, &error);
    // As rastelctl's snapshot writes it: whole or not at all, and through a
    // link in a shared folder only when the user or the folder's owner made it.
    OutputFile file;
    if (png.empty() || !file.Open(QFile::encodeName(path).toStdString(), error) ||
        !file.Commit(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error)) {
        form_.MessageBoxes().ShowError(tr("Cannot write %1: %2").arg(path, QString::fromStdString(error)).toStdString());
    }
}

}  // namespace rastel
