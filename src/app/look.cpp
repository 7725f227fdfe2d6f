#include "app/look.h"

#include <QApplication>
#include <QFont>
#include <QCommonStyle>
#include <QStyle>
#include <QStyleOption>
#include <QStyleFactory>

namespace rastel {

RastelStyle::RastelStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

int RastelStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return 13;
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing:
            return 3;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int RastelStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const {
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition || hint == SH_ScrollBar_MiddleClickAbsolutePosition) {
        return 0;
    }
    // A drop-down list under its box, a dozen lines high, not a menu as tall
    // as the screen: the channel list has 133 lines.
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// Fusion draws no focus on a scroll bar; the frequency's holds the focus at
// start and takes the arrow keys, so it shows it with a dotted frame, as the
// buttons and lists do.
void RastelStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_ScrollBar || !(option->state & State_HasFocus)) return;
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(*option);
    focus.rect = subControlRect(control, option, SC_ScrollBarSlider, widget).adjusted(2, 2, -2, -2);
    focus.backgroundColor = option->palette.color(QPalette::Button);
    QCommonStyle::drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
}

void SetUpLook() {
    auto* style = new RastelStyle;
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    // A sans at 8 points (11 pixels at 96 dpi) with Arial's widths, in which
    // every caption fits its control as laid out, in English and in Czech.
    QFont font("Liberation Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    QApplication::setFont(font);
}

}  // namespace rastel
