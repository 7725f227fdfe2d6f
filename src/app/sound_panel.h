#pragma once
#include <QComboBox>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/report.h"
#include "station/station.h"

class QTimer;

namespace rastel {

class TForm1;

// What a station carries, in the user's language: "stereo", "bilingual",
// "unknown" ...
QString StationSoundText(StationSound sound);
// The listener's mode, as the window offers it: "Auto", "Language 2" ...
QString SoundModeText(SoundMode mode);

// The card's sound in a window that shows a station (the picture's, the
// radio's): what the station carries, the listener's mode beside it, the
// mute and the volume, and one line for what stands in the sound's way. The
// window owns the controls, placed where it likes; this holds the station's
// sound lease from Begin to End. The mute, the volume and the mode are the
// station's, one for every window: a change in one shows in all (M mutes
// in each). What the station says while the panel acts on it is the panel's
// line, not the radio's status or a box.
class SoundPanel : public QObject {
    Q_OBJECT
public:
    // window: the controls' parent, whose M key mutes. ownWords: the panel
    // reads and shows what the station carries itself (the picture's
    // window); the radio's window shows it from its own signal's reading.
    SoundPanel(TForm1& form, QWidget* window, bool ownWords);
    ~SoundPanel() override;

    // The sound while the window is open; a sound that cannot be had is
    // the line, and nothing else changes.
    void Begin();
    void End();
    bool Playing() const { return lease_ != nullptr; }

    // What the station tuned carries, as the window read it (the radio).
    void ShowSound(StationSound sound);
    // The line after the words, in their label, where a window has no
    // room for a line of its own (Line() is then not to be placed).
    void SetLineInWords(bool in);
    // The mute, the volume and the mode as the station has them now.
    void Follow();

    QLabel* Words() const { return words_; }
    QComboBox* Mode() const { return mode_; }
    QPushButton* Mute() const { return mute_; }
    QSlider* Volume() const { return volume_; }
    QLabel* Line() const { return line_; }

private:
    Station& Tuner();
    void Look();
    void ChooseMode(int index);
    void ToggleMute();
    void Ended();
    void ShowLine();
    void Fit();
    // Runs a call on the station; what it says is saidNow_, for the line.
    template <typename F>
    auto Asking(F&& call);

    TForm1& form_;
    bool ownWords_;
    std::unique_ptr<Station::SoundLease> lease_;
    QLabel* words_;
    QComboBox* mode_;
    QPushButton* mute_;
    QSlider* volume_;
    QLabel* line_;
    QTimer* look_;
    StationSound sound_ = StationSound::Unknown;
    bool lineInWords_ = false;
    QString saidNow_;  // the station's last line in the call asked last
    QString trouble_;  // why there is no sound
    QString note_;     // what the station said of the mode at the station tuned
    std::optional<double> lookedAt_;  // the station the note is of
};

}  // namespace rastel
