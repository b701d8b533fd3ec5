/*
 * Paints a round button: a filled circle that darkens while pressed, its symbol centred on it, and
 * a ring around the circle while the keyboard holds its focus. The widget is fixed at the
 * diameter, which sizeHint and painting both use. Return and Enter click it, as Space does.
 */
#include "UI/Common/CircleSymbolButton.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"

#include <QPainter>

CircleSymbolButton::CircleSymbolButton(const QString &symbol, int symbolPixelSize, const QColor &symbolColor,
                                       const QColor &fill, int diameter, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_symbolSize(symbolPixelSize)
    , m_symbolColor(symbolColor)
    , m_fill(fill)
    , m_diameter(diameter)
{
    KitAccessible::install();
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    // TabFocus only: Tab reaches the button, but a click does not give it focus.
    setFocusPolicy(Qt::TabFocus);
}

QSize CircleSymbolButton::sizeHint() const
{
    return QSize(m_diameter, m_diameter);
}

void CircleSymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to the fill, symbol and ring alike.
    if (!isEnabled())
        painter.setOpacity(0.4);
    painter.setPen(Qt::NoPen);
    QColor fill = m_fill;
    if (isDown())
        fill = fill.darker(112);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, m_diameter, m_diameter));
    const qreal dpr = devicePixelRatioF();
    // The symbol is always rasterised at a ratio of at least 2, then drawn into its square scaled
    // to fit.
    const QPixmap glyph = SymbolIcon::pixmap(m_symbol, m_symbolSize, m_symbolColor, qMax<qreal>(dpr, 2));
    // Centres the symbol square in the circle; a diameter of 28 and a 14 px symbol put it 7 px in.
    const qreal offset = (m_diameter - m_symbolSize) / 2.0;
    painter.drawPixmap(QRectF(offset, offset, m_symbolSize, m_symbolSize), glyph, QRectF(glyph.rect()));
    ButtonKeys::paintFocusRingEllipse(painter, this, QRectF(0, 0, m_diameter, m_diameter));
}

void CircleSymbolButton::keyPressEvent(QKeyEvent *event)
{
    if (!ButtonKeys::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}
