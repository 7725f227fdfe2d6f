#pragma once
#include <QProxyStyle>

namespace rastel {

// Fusion, with indicators and spacings as small as the fixed layout needs,
// scroll bars that move by one unit on an arrow or track click instead of
// jumping to the clicked point, and drop-down lists that open below their box.
class RastelStyle : public QProxyStyle {
public:
    RastelStyle();
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
};

// The program's look, the same on every desktop: the layout is fixed to the
// pixel, so style and font are chosen, not inherited. Call after QApplication.
void SetUpLook();

}  // namespace rastel
