/*
 * Draws and sizes a borderless footer row: a symbol centred in a fixed slot at the left, the title
 * after it, and an optional subtitle right-aligned, with a rounded gray highlight that fades in
 * and out over 100 ms as the pointer enters and leaves. Enter and leave events go through
 * setHovering, which restarts the animation from the current highlight level; each animation step
 * stores the level in m_highlight and repaints. sizeHint, titleRect and paintEvent take off the
 * same margins and spacing, so the title is elided into whatever room the subtitle leaves.
 */
#include "UI/MenuBar/FooterButton.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/Common/SymbolIcon.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
// Padding of the content box; sizeHint, titleRect and paintEvent all subtract these, so changing
// one moves the layout, the title room and the drawing together.
constexpr int marginX = 24;
constexpr int marginY = 8;
constexpr int spacing = 10;
// The symbol is drawn at symbolSize inside a symbolFrame-wide slot, centred by (15 - 13) / 2 = 1
// px; highlightInset keeps the highlight and focus ring 8 px in from each side.
constexpr int symbolFrame = 15;
constexpr int symbolSize = 13;
constexpr int highlightInset = 8;

QFont titleFont() { return SurfaceStyle::font(13); }
QFont subtitleFont() { return SurfaceStyle::font(11); }
} // namespace

FooterButton::FooterButton(QString icon, QString title, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(std::move(icon))
    , m_animation(new QVariantAnimation(this))
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation->setDuration(100);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Each step yields a level between the start and end values (0 to 1); storing it and
    // repainting is how the fade appears.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_highlight = value.toReal();
        update();
    });
}

void FooterButton::setSymbol(const QString &symbol)
{
    m_icon = symbol;
    update();
}

void FooterButton::setTitle(const QString &title)
{
    setText(title);
    updateGeometry();
}

void FooterButton::setSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
    updateGeometry();
    update();
}

void FooterButton::setIconColor(const QColor &color)
{
    m_iconColor = color;
    update();
}

QSize FooterButton::sizeHint() const
{
    const QFontMetrics title(titleFont());
    const QFontMetrics subtitle(subtitleFont());
    // Example: a 60 px title and no subtitle give 24 * 2 + 15 + 10 + 60 = 133; a subtitle adds one
    // more spacing plus its own width.
    int width = marginX * 2 + symbolFrame + spacing + title.horizontalAdvance(text());
    if (!m_subtitle.isEmpty())
        width += spacing + subtitle.horizontalAdvance(m_subtitle);
    // The height is the tallest of the symbol frame, the title line and the subtitle line (0 when
    // there is none), plus 16 of vertical margin.
    const int height = marginY * 2 + qMax(symbolFrame, qMax(title.height(), m_subtitle.isEmpty() ? 0 : subtitle.height()));
    return QSize(width, height);
}

QSize FooterButton::minimumSizeHint() const
{
    // Only the margins and symbol slot are required, so a narrow layout can shrink the title room
    // to nothing instead of widening the panel.
    return QSize(marginX * 2 + symbolFrame, sizeHint().height());
}

QRect FooterButton::titleRect() const
{
    const QRect content = rect().adjusted(marginX, marginY, -marginX, -marginY);
    int right = content.right();
    // The subtitle's width plus one spacing is reserved at the right before the title gets its
    // room.
    if (!m_subtitle.isEmpty())
        right -= QFontMetrics(subtitleFont()).horizontalAdvance(m_subtitle) + spacing;
    const int titleX = content.x() + symbolFrame + spacing;
    // qMax keeps the width from going negative when the subtitle takes all the space; +1 because
    // QRect::right() is inclusive.
    return QRect(titleX, content.y(), qMax(0, right - titleX + 1), content.height());
}

PaintedTitle::Painted FooterButton::paintedTitle() const
{
    const QRect room = titleRect();
    // Returns the full text and the elided text side by side, with the room and font used to draw
    // it.
    const QString shown = QFontMetrics(titleFont()).elidedText(text(), Qt::ElideRight, room.width());
    return {text(), shown, QRectF(room), titleFont()};
}

void FooterButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Nothing is filled at level 0, so an idle row has no background of its own.
    if (m_highlight > 0) {
        QPainterPath highlight;
        highlight.addRoundedRect(QRectF(rect()).adjusted(highlightInset, 0, -highlightInset, 0), 6, 6);
        // The alpha scales with the animation level, reaching 0.1 when the pointer is fully over
        // the row.
        painter.fillPath(highlight, SurfaceStyle::withAlpha(SurfaceStyle::gray(), 0.1 * m_highlight));
    }
    const QRect content = rect().adjusted(marginX, marginY, -marginX, -marginY);
    // An unset colour is invalid, which selects the secondary text colour.
    const QColor iconColor = m_iconColor.isValid() ? m_iconColor : SurfaceStyle::secondaryText(this);
    const QPixmap symbol = SymbolIcon::pixmap(m_icon, symbolSize, iconColor, devicePixelRatioF());
    painter.drawPixmap(content.x() + (symbolFrame - symbolSize) / 2, content.y() + (content.height() - symbolSize) / 2, symbol);

    if (!m_subtitle.isEmpty()) {
        painter.setFont(subtitleFont());
        painter.setPen(SurfaceStyle::withAlpha(SurfaceStyle::gray(), 0.4));
        const int w = QFontMetrics(subtitleFont()).horizontalAdvance(m_subtitle);
        // content.right() is inclusive, so starting at right - w + 1 makes the subtitle end
        // exactly on the content edge.
        painter.drawText(QRect(content.right() - w + 1, content.y(), w, content.height()), Qt::AlignVCenter | Qt::AlignRight,
                         m_subtitle);
    }
    painter.setFont(titleFont());
    painter.setPen(SurfaceStyle::withAlpha(SurfaceStyle::primaryText(this), 0.7));
    const Painted title = paintedTitle();
    painter.drawText(title.room.toRect(), Qt::AlignVCenter | Qt::AlignLeft, title.shown);
    // Drawn last, over the highlight, in the same inset rounded rectangle.
    ButtonKeys::paintFocusRing(painter, this, QRectF(rect()).adjusted(highlightInset, 0, -highlightInset, 0), 6);
}

void FooterButton::keyPressEvent(QKeyEvent *event)
{
    // Keys that ButtonKeys does not take go on to the base class's own key handling.
    if (!ButtonKeys::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}

void FooterButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void FooterButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void FooterButton::setHovering(bool hovering)
{
    // Repeated enter or leave events without a change do not restart the fade.
    if (m_isHovering == hovering)
        return;
    m_isHovering = hovering;
    m_animation->stop();
    // Starting from the current level rather than from 0 or 1 makes a leave in mid-fade reverse
    // smoothly instead of jumping.
    m_animation->setStartValue(m_highlight);
    m_animation->setEndValue(hovering ? 1.0 : 0.0);
    m_animation->start();
}
