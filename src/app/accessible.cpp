#include "app/accessible.h"

#include <algorithm>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QScrollBar>
#include <QVariant>
#include <QWidget>

namespace rastel {

namespace {

// Qt's AT-SPI bridge reports a top-level QWidget as a "filler"; a window is a frame.
class FrameAccessible : public QAccessibleWidget {
public:
    explicit FrameAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
};

// A widget whose value the program sets in words and as a number
// (SetAccessibleValue): the needle (a dial), the frequency bar (a progress
// bar in MHz), the frequency scroll bar (in MHz, and settable in MHz).
class ValueAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    ValueAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return widget()->property("rastelValueText").toString();
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return widget()->property("rastelValue"); }
    QVariant minimumValue() const override { return widget()->property("rastelMinimum"); }
    QVariant maximumValue() const override { return widget()->property("rastelMaximum"); }
    QVariant minimumStepSize() const override { return widget()->property("rastelStep"); }
    void setCurrentValue(const QVariant& value) override {
        // The scroll bar alone takes a value: in MHz, as a position in its band.
        auto* bar = qobject_cast<QScrollBar*>(widget());
        const double low = minimumValue().toDouble(), high = maximumValue().toDouble();
        if (!bar || !(high > low)) return;
        const double mhz = std::clamp(value.toDouble(), low, high);
        bar->setValue(static_cast<int>((mhz - low) / (high - low) * bar->maximum() + 0.5));
    }
};

// The band map: a chart, its stations in its description, as a table would list them.
class ChartAccessible : public QAccessibleWidget {
public:
    explicit ChartAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Chart) {}
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    if (className == "rastel::TForm1" || className == "rastel::SurveyWindow" || className == "rastel::RadioWindow" ||
        className == "rastel::PictureWindow") {
        return new FrameAccessible(w);
    }
    if (className == "rastel::NeedleGauge") return new ValueAccessible(w, QAccessible::Dial);
    if (className == "rastel::BarGauge") return new ValueAccessible(w, QAccessible::ProgressBar);
    if (className == "rastel::BandMap") return new ChartAccessible(w);
    if (className == "QScrollBar" && w->property("rastelValueText").isValid()) {
        return new ValueAccessible(w, QAccessible::ScrollBar);
    }
    return nullptr;
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(Factory); }

QString NeedleText(int needle, const QColor& colour) {
    // The needle stands at AFC level + 1; 6 is a reading beyond the AFC window's scale.
    const int level = needle - 1;
    const auto tr = [](const char* text) { return QCoreApplication::translate("rastel::TForm1", text); };
    if (needle <= 0) return tr("no reading");
    if (needle >= 6) return tr("beyond the AFC window");
    if (colour == QColor(0, 128, 0)) return tr("locked, centred, AFC %1 of 4").arg(level);
    if (colour == QColor(255, 0, 0)) return tr("locked, off centre, AFC %1 of 4").arg(level);
    if (colour == QColor(0, 0, 0)) return tr("not locked, AFC %1 of 4").arg(level);
    return tr("AFC %1 of 4").arg(level);
}

void SetAccessibleValue(QWidget* widget, const QString& text, double value) {
    if (widget->property("rastelValueText").toString() == text) return;
    widget->setProperty("rastelValueText", text);
    widget->setProperty("rastelValue", value);
    // In the description too: AT-SPI's value is a number, and readers speak
    // a description as it changes.
    widget->setAccessibleDescription(text);
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(widget, value);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace rastel
