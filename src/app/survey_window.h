#pragma once
#include <QWidget>
#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

#include "survey/survey.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace rastel {

class BandMap;
class TForm1;

// Where Save as writes, and in which form: the typed name's extension
// decides when it has one that is known (map.png is a picture whatever the
// filter), the filter otherwise, its extension then added.
struct SaveChoice {
    enum class Kind { Tvtime, Xawtv, Csv, Json, Png, Html };  // in the order of the dialog's filters
    Kind kind;
    QString path;
};
SaveChoice ChooseSave(const QString& typed, SaveChoice::Kind filter);

// The band survey's window: start (all bands or one), stop, progress with
// the time left, the table of stations, the band map, and saving them for
// other TV programs. The survey runs on the station, as a search does: the
// main window shows each step, and its controls act between steps. It shows
// every survey, its own and a remote client's alike.
class SurveyWindow : public QWidget, public SurveyListener {
    Q_OBJECT
public:
    explicit SurveyWindow(TForm1& form);

    void StopSurvey();
    // Writes the stations as Save as does once its dialog has a name: the
    // contact sheet in the interface's language.
    void Save(const SaveChoice& choice);
    const std::vector<SurveyStation>& Stations() const { return stations_; }

    // SurveyListener
    void SurveyStarted(int band) override;
    void SurveyFinished(const SurveyResult& result) override;
    void SurveyProgress(double fraction, std::chrono::milliseconds left) override;
    void SurveyStationFound(const SurveyStation& station, bool replacesLast) override;
    void SurveySampled(const SurveySample& sample) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void StartClicked();
    void SaveAs();
    void Write(const QString& path, std::string_view bytes);
    void Copy();
    void Pick(double mhz);
    void ShowStations();
    void Zoom(int index);
    QString TableText() const;

    TForm1& form_;
    std::vector<SurveyStation> stations_;
    std::vector<SurveySample> samples_;  // the last survey's, for the contact sheet
    std::optional<std::time_t> surveyed_;  // when the last survey ended
    std::optional<double> picked_;  // a station the user tuned to during the survey

    QComboBox* band_;
    QCheckBox* needPicture_;
    QPushButton* start_;
    QPushButton* stop_;
    QProgressBar* progress_;
    QTableWidget* table_;
    QComboBox* zoom_;
    BandMap* map_;
    QPushButton* save_;
    QPushButton* copy_;
};

}  // namespace rastel
