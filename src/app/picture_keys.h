#pragma once
#include <QList>
#include <QObject>
#include <QString>

class QAction;

namespace rastel {

class PictureWindow;
class TForm1;
struct TuningState;

// What the picture window's title says is shown: "E5 · 175.25 MHz — Rastel"
// (the channel where the nearest one lies within 0.5 MHz, the frequency as
// the program writes it), "Picture — Rastel" before the first tune.
QString PictureTitle(const TuningState& state);

// The picture window's keys, as a television program has them: Page Up and
// Page Down the next channel, the arrows one tuning step (Ctrl with them,
// 2 MHz) as the main window's step buttons, S a snapshot into the pictures
// folder; and its title following each tune. Made with the window, its
// child.
class PictureKeys : public QObject {
    Q_OBJECT
public:
    PictureKeys(PictureWindow& window, TForm1& form);
    // The tuner was tuned: the title follows once the loop gets to it.
    void TuningChanged();
    // The frame shown now, as PNG, into the user's pictures folder under a
    // name of its own (the date, time, channel and frequency); the file
    // written, or empty (the reason in a box).
    QString Snapshot();
    const QList<QAction*>& Actions() const { return actions_; }

private:
    void ShowTitle();
    QAction* Add(const char* name, const QString& text, QList<QKeySequence> keys);
    void RetranslateUi();

    PictureWindow& window_;
    TForm1& form_;
    QList<QAction*> actions_;
    bool titlePending_ = false;
};

}  // namespace rastel
