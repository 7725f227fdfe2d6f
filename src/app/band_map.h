#pragma once
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "survey/survey.h"

namespace rastel {

// The tuner's response across the range as a picture: frequency across, the
// AFC level of every status read as a trace, the stretches with lock shaded,
// each station marked with its name. It grows while the survey runs.
// Hovering shows frequency and reading; a click on a station asks to tune
// there.
class BandMap : public QWidget {
    Q_OBJECT
public:
    explicit BandMap(QWidget* parent = nullptr);

    void Clear();
    void AddSample(const SurveySample& sample);
    void SetStations(const std::vector<SurveyStation>& stations);
    // The stretch shown, MHz: the whole range or one band.
    void ShowRange(double low, double high);
    // The map as it is shown, with a title above it, for a file.
    QImage Picture(const QString& title) const;
    double Low() const { return low_; }
    double High() const { return high_; }

signals:
    void stationClicked(double mhz);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect Plot() const;
    double XToMHz(int x) const;
    int MHzToX(double mhz) const;
    int LevelToY(int level) const;
    const SurveyStation* StationAt(int x) const;

    std::vector<SurveySample> samples_;
    std::vector<SurveyStation> stations_;
    double low_, high_;
    QTimer repaint_;  // at most one repaint a frame while samples pour in
};

}  // namespace rastel
