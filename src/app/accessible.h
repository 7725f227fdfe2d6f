#pragma once
#include <QColor>
#include <QString>

class QWidget;

namespace rastel {

// What a screen reader gets of the program's own widgets, which Qt knows
// nothing of: the main, survey, radio and picture windows as frames; the AFC needle
// as a dial whose value says lock and centring in words; the frequency bar
// and the scroll bars with their value in MHz; the band map as a chart whose
// description lists its stations. Call once, after QApplication.
void InstallAccessibility();

// What the needle shows, in words: "locked, centred, AFC 2 of 4".
QString NeedleText(int needle, const QColor& colour);

// The value a widget reports in the user's terms (a frequency "175.25 MHz",
// the needle's words), and the number behind it; a value-change event follows.
void SetAccessibleValue(QWidget* widget, const QString& text, double value);

}  // namespace rastel
