#pragma once
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "survey/band_map_drawing.h"
#include "survey/survey.h"

namespace rastel {

// The tuner's response across the range as a picture: frequency across, the
// AFC level of every status read as a trace, the stretches with lock shaded,
// each station marked with its name. It grows while the survey runs.
// Hovering shows frequency and reading; a click on a station asks to tune
// there. What it draws and where is the survey room's band map
// (band_map_drawing.h), the contact sheet's too; this widget only paints it,
// in the words of the interface's language.
class BandMap : public QWidget {
    Q_OBJECT
public:
    explicit BandMap(const text::SheetTexts& words, QWidget* parent = nullptr);

    void Clear();
    void AddSample(const SurveySample& sample);
    void SetStations(const std::vector<SurveyStation>& stations);
    // The stretch shown, MHz: the whole range or one band.
    void ShowRange(double low, double high);
    // The map as it is shown, with a title above it, for a file.
    QImage Picture(const QString& title) const;
    double Low() const { return low_; }
    double High() const { return high_; }
    // What a paint draws at the widget's size now.
    std::vector<MapShape> Shapes() const;

signals:
    void stationClicked(double mhz);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    BandMapGeometry Geometry() const;
    const SurveyStation* StationAt(int x) const;

    std::vector<SurveySample> samples_;
    std::vector<SurveyStation> stations_;
    const text::SheetTexts& words_;
    double low_, high_;
    QTimer repaint_;  // at most one repaint a frame while samples pour in
};

}  // namespace rastel
