#pragma once
#include <QEvent>
#include <QLocale>
#include <QWidget>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <vector>

#include "app/paced_display.h"
#include "lang/eng_ver.h"
#include "station/station.h"
#include "tuning/tuning_core.h"
#include "tuning/view.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTranslator;

namespace rastel {

class BarGauge;
class IdlePoller;
class PacedDisplay;
class NeedleGauge;
class FrequencyExport;
class SurveyWindow;
class PictureWindow;
class PictureKeys;
class RadioWindow;
class SoundPanel;

// The main window. It places the controls, turns their events into calls on
// the station and shows what the station's core tells it; it holds no tuning
// logic. It is the station's face while it lives.
class TForm1 : public QWidget, public TuningView, public StationFace {
    Q_OBJECT
public:
    TForm1(Station& station, IdlePoller& poller, const EngVer& language, std::optional<std::string> firstArgument,
           FrequencyExport* frequencyExport = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // The creation sequence. False when no tuner answered: the program then
    // ends without showing the window.
    bool FormCreate();

    Station& Tuner() { return station_; }
    PacedDisplay& Display() { return *display_; }
    IdlePoller& Poller() { return poller_; }
    Dialogs& MessageBoxes() { return dialogs_; }
    // How figures read in the interface's language (Czech: a decimal comma),
    // whatever the user's own locale; what leaves the program has none.
    QLocale InterfaceLocale() const;
    // The interface's language, for what the window writes in it (the
    // contact sheet) and draws from the survey room's words (the band map).
    bool English() const { return language_.IsEnglish(); }
    // The band survey's window, made when first asked for.
    SurveyWindow& Survey();
    void OpenSurvey();
    // The picture's window, made when first asked for; its device is open
    // only while it is shown.
    PictureWindow& Picture();
    void OpenPicture();
    // The FM radio's window, made when first asked for. Opening it takes the
    // radio from the station; a tuner without FM gets a box saying why, and
    // no window. While it is open television's controls are disabled.
    RadioWindow& Radio();
    void OpenRadio();

    // Runs a handler; an error escaping from it is shown, never thrown into Qt.
    template <typename F>
    void Guarded(F&& handler) {
        (void)station_.Attempt(std::forward<F>(handler));
    }

    // TuningView
    void ShowFrequency(const std::string& text) override;
    void ShowBandLimits(const std::string& low, const std::string& high) override;
    void ShowBandButtons(const std::array<BandButtonText, 3>& buttons) override;
    void ShowFrequencyBar(int value) override;
    void ShowScrollPosition(int position) override;
    void ShowChannelList(const std::vector<std::string>& lines) override;
    void ShowChannel(int line) override;
    void ShowBand(int band) override;
    void ShowPrecision(int index) override;
    void ShowAfcNeedle(int value) override;
    void ShowAfcColor(AfcColor color) override;
    void EnableStop(bool enabled) override;
    void EnableStepping(bool enabled) override;
    void LetEventsRun() override;
    void WaitForEvents(std::chrono::milliseconds atMost) override;

    // StationFace
    void Say(Severity severity, const std::string& text) override;
    bool InputHeld() const override;
    void CommandsWaiting(bool waiting) override;
    void WorkBegins(Work work) override;
    void WorkEnds(Work work) override;

    // The controls, by their names in the layout.
    QGroupBox* GroupBox1;
    QRadioButton* rbLow;
    QRadioButton* rbMid;
    QRadioButton* rbHigh;
    QGroupBox* GroupBox2;
    QCheckBox* cbxFast;
    QCheckBox* cbxPLLdisable;
    QLabel* Label1;
    QComboBox* lbRatio;
    QGroupBox* GroupBox3;
    NeedleGauge* gAFC;
    QLabel* txCurFreq;
    QPushButton* cbClipboard;
    QPushButton* cbKanaloxPaste;
    BarGauge* gFreq;
    QLabel* txChannel;
    QComboBox* lbChannel;
    QScrollBar* sbFreq;
    QLabel* txLow;
    QLabel* txHigh;
    QPushButton* cbScanDown;
    QPushButton* cbSTOP;
    QPushButton* cbScanUp;
    QPushButton* cbRev;
    QPushButton* cbRev0;
    QPushButton* cbFwd0;
    QPushButton* cbFwd;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void SetTabOrder();
    void ShowTunerType();
    void ConnectSignals();
    void ApplyCzechCaptions();
    void ApplyEnglishPlurals();
    void RetranslateUi();
    bool IsOurs(const QWidget* receiver) const;
    bool TakesPopupsEsc(QObject* receiver, QEvent::Type type);
    void FormKeyPress(int key);
    void ShowContextMenu(QWidget* over, const QPoint& at);

    void rbLowClick();
    void rbMidClick();
    void rbHighClick();
    void lbRatioChange(int index);
    void cbxFastClick(bool checked);
    void cbxPLLdisableClick(bool checked);
    void cbRevClick();
    void cbRev0Click();
    void cbFwd0Click();
    void cbFwdClick();
    void sbFreqChange(int position);
    void lbChannelChange(int line);
    void cbScanUpClick();
    void cbScanDownClick();
    void cbSTOPClick();
    void cbClipboardClick();
    void cbKanaloxPasteClick();
    // The idle handler: one status poll through the core's own AppIdle.
    std::chrono::milliseconds AppIdle();

    void PlaceHighLabel();
    void Present(QWidget& window, bool& placed);
    void PlaceBeside(QWidget& window);

    Station& station_;
    Dialogs& dialogs_;
    IdlePoller& poller_;
    const EngVer& language_;
    std::optional<std::string> firstArgument_;
    // A kernel type's band captions, which no language replaces.
    std::optional<std::array<BandButtonText, 3>> bandButtons_;
    FrequencyExport* export_;
    QTranslator* translator_ = nullptr;
    bool closing_ = false;
    bool escOfPopup_ = false;  // the Esc pressed now came while a popup or a tool tip showed
    bool centred_ = false;
    bool surveyPlaced_ = false;

    std::unique_ptr<PacedDisplay> display_;
    std::vector<std::unique_ptr<PacedDisplay::Scope>> pacing_;  // one for each piece of work that runs
    bool pollerHeldForCommands_ = false;
    QAction* surveyAction_ = nullptr;
    std::unique_ptr<SurveyWindow> survey_;
    bool picturePlaced_ = false;
    QAction* pictureAction_ = nullptr;
    std::unique_ptr<PictureWindow> picture_;
    PictureKeys* pictureKeys_ = nullptr;  // the picture window's, while it lives
    bool radioPlaced_ = false;
    QAction* radioAction_ = nullptr;
    std::unique_ptr<RadioWindow> radio_;
    // What the station says while the radio opens, for its box.
    std::vector<std::pair<Severity, std::string>>* saidOpeningRadio_ = nullptr;
    // Television's controls as they were before the radio took the tuner.
    std::vector<std::pair<QWidget*, bool>> heldForRadio_;
    void TelevisionWaits(bool waits);

    // ---- The card's sound in the picture's and the radio's windows (sound_panel.cpp) ----
public:
    // Each window's sound panel while it lives: the mute, the volume and the
    // mode are the station's, and a change made in one window shows in all.
    void JoinSound(SoundPanel* panel);
    void LeaveSound(SoundPanel* panel);
    void SoundFollows();
    // What the station says goes to said (and to stderr) until it is set
    // back to what this returns: a panel's line, not the radio's status.
    using SaidLines = std::vector<std::pair<Severity, std::string>>;
    SaidLines* DivertSaid(SaidLines* said) { return std::exchange(saidForSound_, said); }

private:
    std::vector<SoundPanel*> soundPanels_;
    SaidLines* saidForSound_ = nullptr;
};

}  // namespace rastel
