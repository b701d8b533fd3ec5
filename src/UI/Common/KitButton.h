#pragma once
#include "UI/Common/PaintedTitle.h"

#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QRectF>

// The buttons of the main window, painted with Theme colours (no desktop chrome), in four styles:
//   filled           a rounded rectangle filled with the tint, white label ("prominent")
//   outlined         white fill, 1 px tint outline, tint label ("bordered")
//   gradientCapsule  a rounded rectangle (capsule by default) filled with a leading-to-trailing
//                    gradient, white label
//   borderless       the label alone in the tint (or the text colour given)
// An optional symbol precedes (or follows) the title. The whole rectangle is the click target; hover and press
// darken or lighten the fill a little. A disabled button is drawn at 40 % opacity.
//
//   auto *upgrade = new KitButton(KitButton::Style::filled, L("topup.pro_only.upgrade"));
//   upgrade->setFont(Theme::font(14, QFont::DemiBold));
//   upgrade->setFillsWidth(true);
class KitButton final : public QAbstractButton, public PaintedTitle {
    Q_OBJECT
public:
    // The label colour of a disabled button: for one filled with `tint` faded to `fillOpacity`,
    // and for one whose label `foreground` fades to `opacity` on the page. Painted buttons of
    // their own use them too, so that every disabled label reads the same.
    static QColor disabledLabelOnFill(const QColor &tint, qreal fillOpacity);
    static QColor disabledLabelOnBackground(const QColor &foreground, qreal opacity);

    enum class Style { filled, outlined, gradientCapsule, borderless };

    KitButton(Style style, const QString &text, QWidget *parent = nullptr);

    Style style() const { return m_style; }

    // Filled: the fill; outlined: outline and label; borderless: label. Default Theme::primary().
    void setTint(const QColor &tint);
    QColor tint() const { return m_tint; }
    // Gradient capsule: the two ends (default primary → primaryDark).
    void setGradient(const QColor &leading, const QColor &trailing);
    // Overrides the label colour the style chooses.
    void setTextColor(const QColor &color);
    QColor textColor() const;
    // A symbol before the title (SymbolIcon names); 0 size: the font's pixel size.
    void setSymbol(const QString &symbol, int pixelSize = 0);
    // The symbol after the title instead (an outward link's arrow).
    void setSymbolTrailing(bool trailing);
    bool isSymbolTrailing() const { return m_symbolTrailing; }
    // The space between symbol and title; default 6.
    void setSymbolGap(int gap);
    int symbolGap() const { return m_symbolGap; }
    // Default 8; a negative radius means a capsule (half the height).
    void setCornerRadius(qreal radius);
    // Space around the label; default 14 left/right, 7 top/bottom.
    void setPadding(const QMargins &padding);
    // Takes all the width its layout offers (labels stay centred).
    void setFillsWidth(bool fills);
    // The outlined style's fill (default white).
    void setBackground(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether the title, at the current size, is painted cut short with "…".
    bool isTitleElided() const;
    Painted paintedTitle() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // Where the symbol and the title go at the current size, and the title as painted.
    struct TitleLayout {
        QRectF symbol;
        QRectF text;
        QString title;
    };
    TitleLayout titleLayout() const;
    int symbolSize() const;
    qreal titleAdvance() const;

    Style m_style;
    QColor m_tint;
    QColor m_gradientEnd;
    QColor m_textColor;
    QColor m_background;
    QString m_symbol;
    int m_symbolSize = 0;
    int m_symbolGap = 6;
    bool m_symbolTrailing = false;
    qreal m_radius = 8;
    QMargins m_padding{14, 7, 14, 7};
    bool m_hovered = false;
};
