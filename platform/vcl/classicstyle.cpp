// Fusion's drawing with the original windows' metrics. Fusion's own combo box keeps about 20
// pixels for its button and frame, which leaves a 53-pixel box room for part of one letter.
#include "classicstyle.h"

#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComplex>

namespace vcl {
namespace {

class ClassicStyle : public QProxyStyle {
public:
    ClassicStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        case PM_DefaultFrameWidth:
        case PM_ComboBoxFrameWidth:
            return kFieldFrame;
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return kMarkSize;
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing:
            return kMarkSpacing;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        if (control != CC_ComboBox)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const QRect inside =
            option->rect.adjusted(kFieldFrame, kFieldFrame, -kFieldFrame, -kFieldFrame);
        QRect r;
        switch (sub) {
        case SC_ComboBoxFrame:
            r = option->rect;
            break;
        case SC_ComboBoxArrow:
            r = QRect(inside.right() + 1 - kComboButtonWidth, inside.top(), kComboButtonWidth,
                      inside.height());
            break;
        case SC_ComboBoxEditField:
            // Over the frame's inner pixel, which Fusion leaves blank: the text starts 3 pixels
            // in, as in the original box, after the edit field's own margin.
            r = inside.adjusted(-1, 0, -kComboButtonWidth, 0);
            break;
        default:
            return QProxyStyle::subControlRect(control, option, sub, widget);
        }
        return visualRect(option->direction, option->rect, r);
    }
};

} // namespace

QStyle* NewClassicStyle() {
    return new ClassicStyle;
}

} // namespace vcl
