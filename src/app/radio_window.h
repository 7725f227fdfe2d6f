#pragma once
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/report.h"
#include "rds/rds_feed.h"
#include "station/station.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QScrollBar;

namespace rastel {

class SoundPanel;
class TForm1;

// "95.00 MHz": the radio's frequency as it is shown and read, with the C
// library's digits in every language, on the 50 kHz raster.
QString RadioFrequencyText(double mhz);

// The FM radio: the frequency, the station's name and radio text as its RDS
// gives them, stereo, the signal, the search, the steps, the band's scroll
// bar and the stations of a survey. It only calls the station's radio verbs;
// while it is open the station refuses television's own actions, and the
// main window shows its controls disabled. RDS arrives on the feed's thread:
// the window only looks at the newest when its own loop gets to it.
class RadioWindow : public QWidget {
    Q_OBJECT
public:
    explicit RadioWindow(TForm1& form);
    ~RadioWindow() override;

    // Takes the radio (the station has opened it): the lease on its RDS, the
    // first tune, the signal's poll. warnings: what the station said as it
    // opened (a decoder that would not start).
    void Begin(const std::vector<std::string>& warnings);
    // The radio is the window's, from Begin to its close.
    bool On() const { return on_; }
    // A line the station said while the radio is on (a failed transfer).
    void Said(Severity severity, const std::string& text);

    // The stations of the last survey, lowest first.
    const std::vector<Station::RadioFind>& Stations() const { return stations_; }

signals:
    // The radio is closed: television is tuned again.
    void radioClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Station& Tuner();
    void Tune(double mhz);
    void Step(int steps);
    void Search(bool up);
    void Stop();
    void RunSurvey();
    void Pick(QListWidgetItem* item);
    void Poll();
    void RdsArrived();
    void ShowFrequency();
    void ShowSignal(const std::optional<RadioSignal>& signal);
    void ShowRds(const RdsState& state);
    void ShowBusy(bool busy);
    void AfterWork();
    void Finish();
    QString LineOf(const Station::RadioFind& find) const;

    TForm1& form_;
    bool on_ = false;
    bool closePending_ = false;  // closed while a search or survey ran: the radio closes when it ends
    std::optional<double> lastTuned_;  // where the window left the radio, for its next opening
    std::optional<double> picked_;     // a station picked while a survey ran
    std::vector<Station::RadioFind> stations_;
    std::unique_ptr<RdsLease> lease_;
    std::atomic<bool> wakePending_{false};
    QString rdsWhy_;  // why there is no RDS, when there is none
    QTimer poll_;

    QLabel* frequency_;
    QLabel* stereo_;
    QLabel* name_;
    QLabel* text_;
    QProgressBar* signal_;
    QLabel* low_;
    QLabel* high_;
    QScrollBar* band_;
    QPushButton* down1M_;
    QPushButton* down_;
    QPushButton* searchDown_;
    QPushButton* stop_;
    QPushButton* searchUp_;
    QPushButton* up_;
    QPushButton* up1M_;
    QPushButton* survey_;
    QListWidget* list_;
    QLabel* status_;

    // ---- The card's sound while the radio is on (sound_panel.cpp) ----
    SoundPanel* sound_;
};

}  // namespace rastel
