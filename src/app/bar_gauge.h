#pragma once
#include <QWidget>

namespace rastel {

// A horizontal bar filled in navy from the left, its percentage written centred.
class BarGauge : public QWidget {
    Q_OBJECT
public:
    BarGauge(int minValue, int maxValue, QWidget* parent = nullptr);
    void SetValue(int value);
    int Value() const { return value_; }
    int Percent() const;
    QString Text() const { return QString::number(Percent()) + '%'; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int min_, max_, value_;
};

}  // namespace rastel
