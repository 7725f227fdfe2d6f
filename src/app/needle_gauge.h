#pragma once
#include <QColor>
#include <QWidget>

namespace rastel {

// A half disc in the background colour with a black needle from the centre
// of its base: left at the minimum, right at the maximum, none at zero.
class NeedleGauge : public QWidget {
    Q_OBJECT
public:
    NeedleGauge(int minValue, int maxValue, int value, QWidget* parent = nullptr);
    void SetValue(int value);
    int Value() const { return value_; }
    void SetBackColor(const QColor& color);
    QColor BackColor() const { return back_; }
    int Percent() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int min_, max_, value_;
    QColor back_ = Qt::white;
};

}  // namespace rastel
