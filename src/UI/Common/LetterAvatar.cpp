/*
 * Paints a fixed-size circular avatar: the constructor makes the widget a square of the diameter,
 * the setters store either a letter or a symbol (each clears the other) with its pixel size, and
 * paintEvent fills the circle and draws whichever is set, centred on it.
 */
#include "UI/Common/LetterAvatar.h"

#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"

#include <QPainter>

LetterAvatar::LetterAvatar(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_fill(Theme::withAlpha(Theme::primaryContainer(), 0.18))
    , m_foreground(Theme::primary())
{
    setFixedSize(diameter, diameter);
}

void LetterAvatar::setLetter(const QString &letter, int pixelSize, QFont::Weight weight)
{
    m_letter = letter;
    // The symbol must be cleared because paintEvent draws the symbol whenever it is non-empty, so
    // a leftover one would hide the new letter.
    m_symbol.clear();
    m_pixelSize = pixelSize;
    m_weight = weight;
    update();
}

void LetterAvatar::setPerson(const QString &name)
{
    setAccessibleName(name);
}

void LetterAvatar::setSymbol(const QString &symbol, int pixelSize)
{
    m_symbol = symbol;
    m_letter.clear();
    m_pixelSize = pixelSize;
    update();
}

void LetterAvatar::setColors(const QColor &fill, const QColor &foreground)
{
    m_fill = fill;
    m_foreground = foreground;
    update();
}

void LetterAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawEllipse(QRectF(0, 0, m_diameter, m_diameter));
    if (!m_symbol.isEmpty()) {
        const QPixmap symbol = SymbolIcon::pixmap(m_symbol, m_pixelSize, m_foreground, devicePixelRatioF());
        // The symbol is centred by offset: a 40 px circle with a 16 px symbol puts its top-left at
        // (12, 12).
        painter.drawPixmap(QPointF((m_diameter - m_pixelSize) / 2.0, (m_diameter - m_pixelSize) / 2.0), symbol);
        return;
    }
    painter.setPen(m_foreground);
    painter.setFont(Theme::font(m_pixelSize, m_weight));
    painter.drawText(QRectF(0, 0, m_diameter, m_diameter), Qt::AlignCenter, m_letter);
}
