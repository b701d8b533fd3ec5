#include "UI/Common/KitButton.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/Contrast.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr qreal disabledOpacity = 0.4;
// The contrast a disabled label's colour is given: well above 3:1, so that the thin, smoothed strokes
// of a small label still reach 3:1 where they are drawn.
constexpr qreal disabledLabelContrast = 4.5;
// What a button stands on, for the contrast of a disabled label: the page's background, the
// darkest the kit puts buttons on (a card's white gives more).
QColor backdrop() { return Theme::surface(); }

QColor disabledTextColor(KitButton::Style style, const QColor &tint, const QColor &foreground)
{
    using Style = KitButton::Style;
    switch (style) {
    case Style::filled:
    case Style::gradientCapsule:
        return KitButton::disabledLabelOnFill(tint, disabledOpacity);
    case Style::outlined:
    case Style::borderless:
        break;
    }
    return KitButton::disabledLabelOnBackground(foreground, disabledOpacity);
}

} // namespace

// A disabled button fades; its label stays readable: a shade of the button's own hue, darkened
// only as far as it needs to stand out from the faded fill (or the background).
QColor KitButton::disabledLabelOnFill(const QColor &tint, qreal fillOpacity)
{
    const QColor fill = Contrast::over(Theme::withAlpha(tint, fillOpacity), backdrop());
    return Contrast::textShade(tint, fill, disabledLabelContrast);
}

QColor KitButton::disabledLabelOnBackground(const QColor &foreground, qreal opacity)
{
    const QColor faded = Contrast::over(Theme::withAlpha(foreground, opacity), backdrop());
    return Contrast::textShade(faded, backdrop(), disabledLabelContrast);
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

int KitButton::symbolSize() const
{
    return m_symbol.isEmpty() ? 0 : (m_symbolSize > 0 ? m_symbolSize : font().pixelSize());
}

qreal KitButton::titleAdvance() const
{
    return QFontMetricsF(font()).horizontalAdvance(text());
}

QSize KitButton::sizeHint() const
{
    // Whole pixels from the text's real advance: a width rounded down cuts the title by a pixel.
    int width = int(std::ceil(titleAdvance()));
    int height = QFontMetrics(font()).height();
    if (const int symbol = symbolSize(); symbol > 0) {
        width += symbol + (text().isEmpty() ? 0 : m_symbolGap);
        height = std::max(height, symbol);
    }
    return QSize(width + m_padding.left() + m_padding.right(), height + m_padding.top() + m_padding.bottom());
}

QSize KitButton::minimumSizeHint() const
{
    return sizeHint();
}

KitButton::TitleLayout KitButton::titleLayout() const
{
    const int symbol = symbolSize();
    const int gap = (symbol > 0 && !text().isEmpty()) ? m_symbolGap : 0;
    const QRectF inner = QRectF(rect()).marginsRemoved(QMarginsF(m_padding));
    const qreal textWidth = std::min(titleAdvance(), std::max<qreal>(0, inner.width() - symbol - gap));
    const qreal total = symbol + gap + textWidth;
    const qreal left = inner.left() + std::max<qreal>(0, (inner.width() - total) / 2);
    TitleLayout layout;
    const qreal symbolTop = inner.center().y() - symbol / 2.0;
    if (m_symbolTrailing) {
        layout.text = QRectF(left, inner.top(), textWidth, inner.height());
        layout.symbol = QRectF(left + textWidth + gap, symbolTop, symbol, symbol);
    } else {
        layout.symbol = QRectF(left, symbolTop, symbol, symbol);
        layout.text = QRectF(left + symbol + gap, inner.top(), textWidth, inner.height());
    }
    // The title is elided only when the button is given less than its size hint; the advance is
    // fractional, so a width of exactly the advance holds the whole title.
    const bool fits = textWidth >= titleAdvance() - 0.01;
    layout.title = fits ? text() : QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, textWidth);
    return layout;
}

bool KitButton::isTitleElided() const
{
    return titleLayout().title != text();
}

PaintedTitle::Painted KitButton::paintedTitle() const
{
    const TitleLayout layout = titleLayout();
    // Drawn unclipped: across, it holds its advance; up and down, the button's edges cut it.
    const QRectF room(layout.text.left(), 0, layout.text.width(), height());
    return {text(), layout.title, room, font()};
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
        painter.setOpacity(disabledOpacity);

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
    if (ButtonKeys::showsFocusRing(this))
        ButtonKeys::drawFocusRing(painter, shape);

    QColor foreground = textColor();
    if (m_style == Style::borderless && isDown())
        foreground = Theme::withAlpha(foreground, 0.6);
    if (!isEnabled()) {
        painter.setOpacity(1);
        foreground = disabledTextColor(m_style, m_tint, foreground);
    }
    const TitleLayout layout = titleLayout();
    if (!layout.symbol.isEmpty()) {
        const QPixmap symbol = SymbolIcon::pixmap(m_symbol, symbolSize(), foreground, devicePixelRatioF());
        painter.drawPixmap(QPointF(std::round(layout.symbol.left()), layout.symbol.top() + 0.5), symbol);
    }
    painter.setFont(font());
    painter.setPen(foreground);
    // Drawn unclipped: the text rectangle holds the title's advance and no more.
    painter.drawText(layout.text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, layout.title);
}
