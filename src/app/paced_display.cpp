#include "app/paced_display.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "app/accessible.h"
#include "app/bar_gauge.h"
#include "app/needle_gauge.h"

namespace rastel {

PacedDisplay::PacedDisplay(Controls controls, std::function<bool()> paced, qint64 frameMillis)
    : controls_(controls), paced_(std::move(paced)), frameMillis_(frameMillis) {
    frameClock_.start();
    dueFrame_.setSingleShot(true);
    dueFrame_.callOnTimeout([this] { Flush(); });
}

void PacedDisplay::SetFrequency(const QString& text) {
    pending_.frequency = text;
    Changed();
}

void PacedDisplay::SetBar(int value) {
    pending_.bar = value;
    Changed();
}

void PacedDisplay::SetScroll(int position) {
    if (!Paced()) {
        // Set at once, inside the tune that guards it: the scroll bar's change
        // signal then reaches the core, which knows it for its own.
        controls_.scroll->setValue(position);
        return;
    }
    pending_.scroll = position;
}

void PacedDisplay::SetChannel(int line) {
    pending_.channel = line;
    Changed();
}

void PacedDisplay::SetNeedle(int value) {
    pending_.needle = value;
    Changed();
}

void PacedDisplay::SetNeedleColor(const QColor& color) {
    pending_.color = color;
    Changed();
}

void PacedDisplay::Changed() {
    if (!Paced()) {
        Flush();
    } else if (!dueFrame_.isActive()) {
        dueFrame_.start(static_cast<int>(std::max<qint64>(0, frameMillis_ - frameClock_.elapsed())));
    }
}

void PacedDisplay::FlushIfDue() {
    if (frameClock_.elapsed() >= frameMillis_) Flush();
}

void PacedDisplay::Flush() {
    dueFrame_.stop();
    frameClock_.restart();
    if (pending_.frequency) {
        const QString& text = *pending_.frequency;
        controls_.frequency->setText(text);  // shown, and a screen reader's: FormatFreq's digits
        controls_.frequency->adjustSize();
        // A screen reader hears the frequency by name, and finds it as the
        // value of the bar and the scroll bar, in MHz.
        controls_.frequency->setAccessibleName(QCoreApplication::translate("rastel::TForm1", "Frequency: %1").arg(text));
        const double mhz = text.section(' ', 0, 0).toDouble();  // FormatFreq's digits: no locale in them
        SetAccessibleValue(controls_.bar, text, mhz);
        SetAccessibleValue(controls_.scroll, text, mhz);
    }
    if (pending_.bar) controls_.bar->SetValue(*pending_.bar);
    if (pending_.scroll) {
        // Outside the tune's guard now: the value is ours, not the user's.
        const QSignalBlocker quiet(controls_.scroll);
        controls_.scroll->setValue(*pending_.scroll);
    }
    if (pending_.channel) controls_.channel->setCurrentIndex(*pending_.channel);
    // The idle poll shows every status read, thousands a second, mostly the
    // same: the words are made only when the needle or its colour changes.
    const bool needleMoves = (pending_.needle && *pending_.needle != controls_.needle->Value()) ||
                             (pending_.color && *pending_.color != controls_.needle->BackColor());
    if (pending_.needle) controls_.needle->SetValue(*pending_.needle);
    if (pending_.color) controls_.needle->SetBackColor(*pending_.color);
    if (needleMoves) {
        // Lock gained or lost, centred or not: a value change the reader announces.
        SetAccessibleValue(controls_.needle, NeedleText(controls_.needle->Value(), controls_.needle->BackColor()),
                           controls_.needle->Value() - 1);
    }
    pending_ = {};
}

}  // namespace rastel
