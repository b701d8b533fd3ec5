#pragma once
#include <QProxyStyle>

// The application's one style: Fusion, with the kit's look for the stock widgets that the views
// still use among painted ones (pickers, date and time fields, text fields, scroll bars, the
// buttons of a message box), so that none of them looks foreign:
//   - fields and pickers are white rounded boxes (radius 8) with a light outline that turns the
//     primary colour while they have the focus, a picker's arrow is the kit's chevron;
//   - scroll bars are slim rounded handles on a clear track, without arrow buttons;
//   - push buttons are rounded like the kit's buttons (the default one filled with the primary
//     colour), and the focus shows as the kit's ring, only when the keyboard gave it.
// Theme::applyApplicationStyle() installs it with the light palette.
class KitStyle final : public QProxyStyle {
    Q_OBJECT
public:
    KitStyle();

    static constexpr int fieldRadius = 8;
    static constexpr int scrollBarExtent = 10;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
};
