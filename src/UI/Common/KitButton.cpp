#include "UI/Common/KitButton.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"

#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int symbolGap = 6;
}

KitButton::KitButton(Style style, const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(style)
    , m_tint(Theme::primary())
    , m_gradientEnd(Theme::primaryDark())
    , m_background(Theme::surfaceContainerLowest())
{
    KitAccessible::install();
    setText(text);
    setFont(Theme::font(13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    if (style == Style::gradientCapsule)
        m_radius = -1;
    if (style == Style::borderless)
        m_padding = QMargins(4, 4, 4, 4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KitButton::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

void KitButton::setGradient(const QColor &leading, const QColor &trailing)
{
    m_tint = leading;
    m_gradientEnd = trailing;
    update();
}

void KitButton::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

QColor KitButton::textColor() const
{
    if (m_textColor.isValid())
        return m_textColor;
    switch (m_style) {
    case Style::filled:
    case Style::gradientCapsule:
        return Theme::onPrimary();
    case Style::outlined:
    case Style::borderless:
        return m_tint;
    }
    return m_tint;
}

void KitButton::setSymbol(const QString &symbol, int pixelSize)
{
    m_symbol = symbol;
    m_symbolSize = pixelSize;
    updateGeometry();
    update();
}

void KitButton::setSymbolTrailing(bool trailing)
{
    m_symbolTrailing = trailing;
    update();
}

void KitButton::setSymbolGap(int gap)
{
    m_symbolGap = gap;
    updateGeometry();
    update();
}

void KitButton::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void KitButton::setPadding(const QMargins &padding)
{
    m_padding = padding;
    updateGeometry();
}

void KitButton::setFillsWidth(bool fills)
{
    setSizePolicy(fills ? QSizePolicy::Expanding : QSizePolicy::Fixed, sizePolicy().verticalPolicy());
}

void KitButton::setBackground(const QColor &color)
{
    m_background = color;
    update();
}

QSize KitButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text());
    int height = metrics.height();
    if (!m_symbol.isEmpty()) {
        const int symbol = m_symbolSize > 0 ? m_symbolSize : font().pixelSize();
        width += symbol + (text().isEmpty() ? 0 : symbolGap);
        height = std::max(height, symbol);
    }
    return QSize(width + m_padding.left() + m_padding.right(), height + m_padding.top() + m_padding.bottom());
}

QSize KitButton::minimumSizeHint() const
{
    return sizeHint();
}

bool KitButton::isTitleElided() const
{
    const QFontMetrics metrics(font());
    const int symbolSize = m_symbol.isEmpty() ? 0 : (m_symbolSize > 0 ? m_symbolSize : font().pixelSize());
    const int gap = (symbolSize > 0 && !text().isEmpty()) ? symbolGap : 0;
    const QRect inner = rect().marginsRemoved(m_padding);
    const int total = std::min(inner.width(), symbolSize + gap + metrics.horizontalAdvance(text()));
    const int textWidth = inner.width() - ((inner.width() - total) / 2 + symbolSize + gap);
    return metrics.elidedText(text(), Qt::ElideRight, textWidth) != text();
}

void KitButton::keyPressEvent(QKeyEvent *event)
{
    if (!ButtonKeys::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}

void KitButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void KitButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void KitButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);

    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = m_radius < 0 ? box.height() / 2 : m_radius;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);

    switch (m_style) {
    case Style::filled:
        painter.fillPath(shape, m_tint);
        break;
    case Style::gradientCapsule: {
        QLinearGradient gradient(box.topLeft(), box.topRight());
        gradient.setColorAt(0, m_tint);
        gradient.setColorAt(1, m_gradientEnd);
        painter.fillPath(shape, gradient);
        break;
    }
    case Style::outlined:
        painter.fillPath(shape, m_background);
        painter.setPen(QPen(m_tint, 1));
        painter.drawPath(shape);
        break;
    case Style::borderless:
        break;
    }
    // Feedback: a light veil on hover, a darker one while pressed.
    if (isEnabled() && m_style != Style::borderless && (isDown() || m_hovered))
        painter.fillPath(shape, isDown() ? QColor(0, 0, 0, 36) : QColor(255, 255, 255, 28));
    if (hasFocus()) {
        painter.setPen(QPen(Theme::withAlpha(Theme::secondary(), 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }

    QColor foreground = textColor();
    if (m_style == Style::borderless && isDown())
        foreground = Theme::withAlpha(foreground, 0.6);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int symbolSize = m_symbol.isEmpty() ? 0 : (m_symbolSize > 0 ? m_symbolSize : font().pixelSize());
    const int gap = (symbolSize > 0 && !text().isEmpty()) ? symbolGap : 0;
    const QRect inner = rect().marginsRemoved(m_padding);
    const int total = std::min(inner.width(), symbolSize + gap + textWidth);
    int x = inner.left() + (inner.width() - total) / 2;
    if (symbolSize > 0) {
        const QPixmap symbol = SymbolIcon::pixmap(m_symbol, symbolSize, foreground, devicePixelRatioF());
        painter.drawPixmap(QPointF(x, inner.center().y() - symbolSize / 2.0 + 0.5), symbol);
        x += symbolSize + gap;
    }
    painter.setFont(font());
    painter.setPen(foreground);
    const QRect textRect(x, inner.top(), inner.right() - x + 1, inner.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(text(), Qt::ElideRight, textRect.width()));
}
