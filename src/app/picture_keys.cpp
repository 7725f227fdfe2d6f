/*
 * Gives the picture window its keys and keeps its title in step with the tuner. The constructor
 * makes each key an action owned by the window and listed in actions_; the channel and step
 * actions call the Station directly, and the snapshot action calls Snapshot. TuningChanged only
 * queues one ShowTitle however many tunes come first, and titlePending_ records that one is
 * already waiting. Snapshot encodes the shown frame as PNG and writes it under a new name into the
 * pictures folder.
 */
#include "app/picture_keys.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QToolTip>
#include <cmath>

#include "app/picture_window.h"
#include "app/tform1.h"
#include "common/format_freq.h"
#include "common/output_file.h"
#include "picture/png_file.h"
#include "survey/survey.h"

namespace rastel {

namespace {

// The channel tuned, as the title and a snapshot's name give it: the
// nearest within 0.5 MHz of its carrier; empty where none is.
std::string ChannelTuned(const TuningState& s) {
    // NearestChannel fills in the name and the offset; an offset of 500 kHz still names the
    // channel, while 600 kHz gives an empty string.
    std::string channel;
    int offsetKhz = 0;
    NearestChannel(s, s.LastFreq, channel, offsetKhz);
    return std::abs(offsetKhz) <= 500 ? channel : std::string();
}

}  // namespace

QString PictureTitle(const TuningState& s) {
    // With no tune yet (LastFreq zero or below), the title has no channel and no frequency.
    if (!(s.LastFreq > 0)) return PictureKeys::tr("Picture") + QString::fromUtf8(" \u2014 Rastel");
    const std::string channel = ChannelTuned(s);
    // With no channel near, the title begins with the frequency.
    QString title = channel.empty() ? QString() : QString::fromStdString(channel) + QString::fromUtf8(" \u00b7 ");
    return title + QString::fromStdString(FormatFreq(s.LastFreq)) + QString::fromUtf8(" MHz \u2014 Rastel");
}

// The window is the QObject parent, so this object is destroyed with the window.
PictureKeys::PictureKeys(PictureWindow& window, TForm1& form) : QObject(&window), window_(window), form_(form) {
    setObjectName("pictureKeys");
    Station& station = form_.Tuner();
    // The lambdas capture the Station reference rather than this, so they reach the tuner
    // directly.
    connect(Add("channelUpAction", tr("Next channel"), {Qt::Key_PageUp}), &QAction::triggered, this,
            [&station] { station.StepChannel(+1); });
    connect(Add("channelDownAction", tr("Previous channel"), {Qt::Key_PageDown}), &QAction::triggered, this,
            [&station] { station.StepChannel(-1); });
    connect(Add("stepUpAction", tr("Up one step"), {Qt::Key_Right, Qt::Key_Up}), &QAction::triggered, this,
            [&station] { station.Step(StepButton::Up); });
    connect(Add("stepDownAction", tr("Down one step"), {Qt::Key_Left, Qt::Key_Down}), &QAction::triggered, this,
            [&station] { station.Step(StepButton::Down); });
    // Each action takes a list of keys, so Ctrl with either arrow triggers the same step.
    connect(Add("step2UpAction", tr("Up 2 MHz"), {Qt::CTRL | Qt::Key_Right, Qt::CTRL | Qt::Key_Up}), &QAction::triggered,
            this, [&station] { station.Step(StepButton::Up2); });
    connect(Add("step2DownAction", tr("Down 2 MHz"), {Qt::CTRL | Qt::Key_Left, Qt::CTRL | Qt::Key_Down}),
            &QAction::triggered, this, [&station] { station.Step(StepButton::Down2); });
    // The returned path is dropped here because Snapshot already reports a failure in a box.
    connect(Add("snapshotAction", tr("Snapshot"), {Qt::Key_S}), &QAction::triggered, this, [this] { (void)Snapshot(); });
    // Setting the title now makes it right before the first tune is reported.
    ShowTitle();
}

QAction* PictureKeys::Add(const char* name, const QString& text, QList<QKeySequence> keys) {
    auto* action = new QAction(text, &window_);
    action->setObjectName(name);
    action->setShortcuts(keys);
    // WindowShortcut keeps these keys to the picture window, so they never fire while the main
    // window is active.
    action->setShortcutContext(Qt::WindowShortcut);
    // Added to the window, the action's shortcuts work there, and PictureShape's
    // ActionsContextMenu policy also lists it in the window's menu.
    window_.addAction(action);
    actions_.push_back(action);
    return action;
}

void PictureKeys::TuningChanged() {
    // A tune that comes while an update is queued adds nothing; the queued call reads the state
    // when it runs, so it still shows the latest tune.
    if (titlePending_) return;
    titlePending_ = true;
    // Once for however many tunes come before the loop does: a search's
    // steps are not each a call to the window system.
    QMetaObject::invokeMethod(
        this,
        [this] {
            titlePending_ = false;
            ShowTitle();
        },
        Qt::QueuedConnection);
}

void PictureKeys::ShowTitle() {
    const QString title = PictureTitle(form_.Tuner().State());
    // Comparing first avoids a window-system call when the title has not changed.
    if (window_.windowTitle() != title) window_.setWindowTitle(title);
}

QString PictureKeys::Snapshot() {
    const PictureShot& shot = window_.Shot();
    // With no frame shown yet, nothing is written and no message appears: the result is just
    // empty.
    if (shot.frame.Empty()) return {};
    const TuningState& s = form_.Tuner().State();
    // rastel-20261218-011500-E5-175.25MHz.png: ls lists them by when they
    // were taken; digits of the C locale whatever the user's.
    const std::string channel = s.LastFreq > 0 ? ChannelTuned(s) : std::string();
    QString stem = "rastel-" + QLocale::c().toString(QDateTime::currentDateTime(), "yyyyMMdd-HHmmss");
    if (!channel.empty()) stem += "-" + QString::fromStdString(channel);
    if (s.LastFreq > 0) stem += "-" + QString::fromStdString(FormatFreq(s.LastFreq)) + "MHz";
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // If there is no pictures folder, the file goes into the home folder.
    if (folder.isEmpty()) folder = QDir::homePath();
    std::string error, name;
    const std::vector<std::uint8_t> png = EncodePng(shot.frame, &error);
    OutputFolder out;
    // A failure to encode, open or write all lead to the same box, with error holding the reason
    // from whichever step failed.
    if (png.empty() || !out.Open(QFile::encodeName(folder).toStdString(), error) ||
        !out.WriteNew(QFile::encodeName(stem).toStdString(), ".png",
                      std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), name, error)) {
        form_.MessageBoxes().ShowError(
            tr("Cannot write the snapshot into %1: %2").arg(folder, QString::fromStdString(error)).toStdString());
        return {};
    }
    // The path is built from the name WriteNew reports it wrote, which is not necessarily the stem
    // itself.
    const QString path = folder + "/" + QFile::decodeName(QByteArray::fromStdString(name));
    QString shown = path;
    const QString home = QDir::homePath();
    // For example, with home /home/user, /home/user/Pictures/a.png shows as ~/Pictures/a.png; a
    // home of "/" is skipped because every path would match it.
    if (home != "/" && shown.startsWith(home + "/")) shown = "~" + shown.mid(home.size());
    QToolTip::showText(window_.mapToGlobal(QPoint(16, 16)), tr("Saved as %1").arg(shown), &window_);
    return path;
}

}  // namespace rastel
