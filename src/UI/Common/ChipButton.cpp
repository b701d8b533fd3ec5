/*
 * Sizes, lays out and paints a chip: an optional rounded fill that darkens while pressed, then an
 * optional symbol at the left of the content box, the title after it, and the keyboard focus ring
 * on top. sizeHint and titleRect use the same padding, symbol size and spacing, so the hint fits
 * what paintEvent draws. paintedTitle reports the title from that same layout.
 */
#include "UI/Common/ChipButton.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/Common/SymbolIcon.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

ChipButton::ChipButton(const QString &title, Look look, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(std::move(look))
{
    KitAccessible::install();
    setText(title);
    setFont(SurfaceStyle::font(m_look.titlePixelSize, m_look.titleWeight));
    setCursor(Qt::PointingHandCursor);
    // Fixed both ways, so layouts keep the chip at its size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChipButton::sizeHint() const
{
    const QFontMetrics fm(font());
    int width = fm.horizontalAdvance(text());
    int height = fm.height();
    // With a symbol, the width gains the symbol and gap and the height is the taller of text and
    // symbol. For a 40 px title, an 11 px symbol, spacing 4 and padding 12 + 12, the width is 40 +
    // 15 + 24 = 79.
    if (!m_look.symbol.isEmpty()) {
        width += m_look.symbolPixelSize + m_look.spacing;
        height = qMax(height, m_look.symbolPixelSize);
    }
    return QSize(width + m_look.padding.left() + m_look.padding.right(),
                 height + m_look.padding.top() + m_look.padding.bottom());
}

QRect ChipButton::titleRect() const
{
    const QRect content = rect().marginsRemoved(m_look.padding);
    const int x = content.x() + (m_look.symbol.isEmpty() ? 0 : m_look.symbolPixelSize + m_look.spacing);
    // QRect::right() is inclusive, hence the + 1: the title runs from after the symbol to the
    // content's right edge.
    return QRect(x, content.y(), content.right() - x + 1, content.height());
}

PaintedTitle::Painted ChipButton::paintedTitle() const
{
    return {text(), text(), QRectF(titleRect()), font()};
}

void ChipButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_look.fill.isValid()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_look.cornerRadius, m_look.cornerRadius);
        QColor fill = m_look.fill;
        // darker(112) divides the fill's brightness by 1.12 while the button is held down.
        if (isDown())
            fill = fill.darker(112);
        painter.fillPath(shape, fill);
    }
    const QRect content = rect().marginsRemoved(m_look.padding);
    if (!m_look.symbol.isEmpty()) {
        const QPixmap symbol =
            SymbolIcon::pixmap(m_look.symbol, m_look.symbolPixelSize, m_look.foreground, devicePixelRatioF());
        // Centres the symbol vertically in the content box; a content height of 18 and a symbol of
        // 11 put it 3 px down, after integer division.
        const int y = content.y() + (content.height() - m_look.symbolPixelSize) / 2;
        painter.drawPixmap(content.x(), y, symbol);
    }
    painter.setPen(m_look.foreground);
    painter.setFont(font());
    painter.drawText(titleRect(),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    // The ring follows the same rounded rectangle as the fill.
    ButtonKeys::paintFocusRing(painter, this, QRectF(rect()), m_look.cornerRadius);
}

void ChipButton::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter click the chip; every other key, Space included, goes to QAbstractButton.
    if (!ButtonKeys::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}
