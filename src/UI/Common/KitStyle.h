#pragma once
#include <QPointF>
#include <QProxyStyle>

// The application's one style: Fusion, with the kit's look for the stock widgets that the views
// still use among painted ones (pickers, date and time fields, text fields, scroll bars, the
// buttons of a message box), so that none of them looks foreign:
//   - fields and pickers are white rounded boxes (radius 8) with a light outline that turns the
//     primary colour while they have the focus; their text keeps `fieldPadding` clear of the box's
//     edge, and a picker's arrow is the kit's chevron (drawChevron, shared with painted pickers);
//   - scroll bars are slim rounded handles on a clear track, without arrow buttons;
//   - push buttons are rounded like the kit's buttons (the default one filled with the primary
//     colour), and the focus shows as the kit's ring, only when the keyboard gave it.
// Theme::applyApplicationStyle() installs it with the light palette.
class KitStyle final : public QProxyStyle {
    Q_OBJECT
public:
    KitStyle();

    static constexpr int fieldRadius = 8;
    // The room between a field's box and its text area where the text starts (and at both ends of
    // a text field): a line edit's text, a date or time field's, a picker's current value. A field's
    // size hint takes it in, so that the text still fits whole.
    static constexpr int fieldPadding = 8;
    static constexpr int scrollBarExtent = 10;

    // A picker's arrow: the kit's chevron at one size for every picker, the pickers drawn by this
    // style and the painted ones alike. A list opens under `down`; `upAndDown` (a value to change,
    // as the call card's language) is the same chevron pointing up above one pointing down.
    enum class Chevron { down, upAndDown };
    static constexpr int chevronSize = 10;
    // The box the arrow takes: chevronSize wide, as tall as its chevrons need.
    static QSize chevronExtent(Chevron chevron);
    // Draws it centred on `centre` (whole pixels, so that every picker's arrow has the same
    // pixels), in the colour of a picker's arrow, dimmed when `enabled` is false.
    static void drawChevron(QPainter &painter, QPointF centre, Chevron chevron, bool enabled);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                           const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
};
