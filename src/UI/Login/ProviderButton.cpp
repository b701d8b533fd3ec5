/*
 * Draws a rounded sign-in button whose icon and title are centred together as one group. The icon
 * is either a symbol pixmap or a single letter drawn in the icon font. placement() measures that
 * group once, and paintEvent uses its numbers to draw. paintedTitle() hands the same title
 * rectangle to PaintedTitle users, so what they see matches the drawn text. A disabled button is
 * drawn at reduced opacity, but its title gets a computed colour so it stays readable.
 */
#include "UI/Login/ProviderButton.h"

#include "UI/Common/KitButton.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Login/LoginStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
// Pixels between the icon and the title; sizeHint and placement both count it, so the hinted width
// fits the centred group exactly.
constexpr int iconGap = 8;
constexpr qreal radius = 8;
// Multiplied into the look's opacity while the button is disabled, and also passed to the
// KitButton label-colour helpers.
constexpr qreal disabledOpacity = 0.4;
} // namespace

ProviderButton::ProviderButton(const Look &look, const QString &text, QWidget *parent)
    : QAbstractButton(parent), m_look(look)
{
    setText(text);
    setFont(LoginStyle::font(14, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize ProviderButton::sizeHint() const
{
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    // Example: icon 14, text advance 100 gives 14 + 8 + 100 + 32 = 154 wide by 44 high; because
    // placement centres the group, the 32 becomes 16 on each side at that width.
    return QSize(m_look.iconPixelSize + iconGap + textWidth + 32, buttonHeight);
}

// A square of the button height, so a layout may squeeze the button below its text; placement's x
// then goes negative and the group overflows both edges equally.
QSize ProviderButton::minimumSizeHint() const { return QSize(buttonHeight, buttonHeight); }

void ProviderButton::keyPressEvent(QKeyEvent *event)
{
    // When pressOnReturn reports the key as not handled, the key falls through to
    // QAbstractButton's own handling.
    if (!ButtonKeys::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}

ProviderButton::Placement ProviderButton::placement() const
{
    const QFont iconFont = LoginStyle::font(m_look.iconPixelSize, m_look.iconWeight);
    // A letter icon is as wide as its advance in the icon font; a symbol icon is a square of
    // iconPixelSize.
    const int iconWidth = m_look.symbol.isEmpty() ? QFontMetrics(iconFont).horizontalAdvance(m_look.letter)
                                                  : m_look.iconPixelSize;
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    // Example: width 300, icon 14, text 100 gives a 122-wide group, so x = 89 and the title
    // rectangle starts at 89 + 14 + 8 = 111.
    const int x = (width() - (iconWidth + iconGap + textWidth)) / 2;
    return {iconWidth, x, QRect(x + iconWidth + iconGap, 0, textWidth + 1, height())};
}

PaintedTitle::Painted ProviderButton::paintedTitle() const
{
    return {text(), text(), QRectF(placement().title), font()};
}

void ProviderButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_look.opacity * (isEnabled() ? 1.0 : disabledOpacity));

    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    QColor fill = m_look.background;
    if (isDown())
        fill = fill.lightness() > 128 ? fill.darker(108) : fill.lighter(130);
    painter.fillPath(shape, fill);
    if (m_look.border.isValid()) {
        // A one-pixel line inside the edge.
        QPainterPath inner;
        // The half-pixel inset puts the 1-pixel stroke on pixel centres inside the fill; the
        // radius shrinks by the same half pixel to stay concentric with the fill.
        inner.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        painter.setPen(QPen(m_look.border, 1));
        painter.drawPath(inner);
    }
    // Drawn after the fill and border so the ring sits on top of both.
    ButtonKeys::paintFocusRing(painter, this, box, radius);

    // The icon and the title, centred together.
    const QFont iconFont = LoginStyle::font(m_look.iconPixelSize, m_look.iconWeight);
    const Placement placed = placement();
    const int iconWidth = placed.iconWidth;
    const int x = placed.iconX;
    const int midY = height() / 2;
    if (!m_look.symbol.isEmpty()) {
        // Rendered at the device pixel ratio for sharp output on high-density screens, then drawn
        // in a square centred on midY.
        const QPixmap icon = SymbolIcon::pixmap(m_look.symbol, m_look.iconPixelSize, m_look.iconColor, devicePixelRatioF());
        painter.drawPixmap(QRect(x, midY - m_look.iconPixelSize / 2, m_look.iconPixelSize, m_look.iconPixelSize), icon);
    } else {
        painter.setFont(iconFont);
        painter.setPen(m_look.iconColor);
        painter.drawText(QRect(x, 0, iconWidth, height()), Qt::AlignCenter, m_look.letter);
    }
    painter.setFont(font());
    if (isEnabled()) {
        painter.setPen(m_look.textColor);
    } else {
        // The button fades; its title stays readable on the faded button.
        painter.setOpacity(m_look.opacity);
        const bool lightOnFill = m_look.textColor.lightnessF() > m_look.background.lightnessF();
        painter.setPen(lightOnFill ? KitButton::disabledLabelOnFill(m_look.background, disabledOpacity)
                                   : KitButton::disabledLabelOnBackground(m_look.textColor, disabledOpacity));
    }
    // Drawn left-aligned in placement's title rectangle, the same rectangle paintedTitle reports.
    painter.drawText(placed.title, Qt::AlignVCenter | Qt::AlignLeft, text());
}
