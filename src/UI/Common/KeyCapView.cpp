/*
 * Paints a key cap with its symbol above its name, sized by one of three Metrics presets and lit
 * toward green while active. sizeHint, capRect, symbolRect and nameRect use the same metrics and
 * fonts, so the size asked for and the painted layout agree. paintedTitle gives the elided name in
 * nameRect, and paintEvent draws exactly that. setActive animates m_lit over 120 ms, and
 * setCapSize asks for a new layout because the hint depends on the size.
 */
#include "UI/Common/KeyCapView.h"

#include "UI/Common/Contrast.h"
#include "UI/Common/SurfaceStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
const QColor accentGreen = QColor::fromRgbF(0.133f, 0.773f, 0.369f);
// Vertical gap in pixels between the symbol line and the name line.
constexpr int symbolNameSpacing = 3;
constexpr qreal cornerRadius = 8;
// Around the cap: its border on every side, its shadow below.
constexpr int frameX = 2;
constexpr int frameY = 3;

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return c;
}
} // namespace

// Fields in declaration order. For medium, a cap is at least 64 wide, with 10 px side insets, 8 px
// top and bottom insets, a 20 px symbol, a 10 px name and 8 px between the caps of a chord.
KeyCapView::Metrics KeyCapView::metrics(KeyCapSize size)
{
    switch (size) {
    case KeyCapSize::small:
        return {44, 6, 4, 14, 9, 6};
    case KeyCapSize::medium:
        return {64, 10, 8, 20, 10, 8};
    case KeyCapSize::large:
        return {84, 14, 10, 28, 12, 12};
    }
    // Reached only for a value outside the enum; it falls back to the medium preset.
    return {64, 10, 8, 20, 10, 8};
}

KeyCapView::KeyCapView(QString symbol, QString name, KeyCapSize size, bool active, bool emphasizeSymbol,
                       QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_name(std::move(name))
    , m_size(size)
    , m_active(active)
    , m_emphasizeSymbol(emphasizeSymbol)
    , m_lit(active ? 1 : 0)
    , m_animation(new QVariantAnimation(this))
{
    // Painted only: the key's name (else its symbol) is what a screen reader reads.
    setAccessibleName(m_name.isEmpty() ? m_symbol : m_name);
    m_animation->setDuration(120);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_lit = v.toReal();
        update();
    });
    // Fixed policy, so the layout gives the cap exactly its sizeHint and never stretches it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyCapView::setCapSize(KeyCapSize size)
{
    if (m_size == size)
        return;
    m_size = size;
    // updateGeometry is needed because sizeHint is derived from the metrics of m_size.
    updateGeometry();
    update();
}

void KeyCapView::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    m_animation->stop();
    m_animation->setStartValue(m_lit);
    m_animation->setEndValue(active ? 1.0 : 0.0);
    m_animation->start();
}

QFont KeyCapView::symbolFont() const
{
    QFont f = font();
    f.setPixelSize(metrics(m_size).symbolPixelSize);
    f.setWeight(m_emphasizeSymbol ? QFont::DemiBold : QFont::Medium);
    return f;
}

QFont KeyCapView::nameFont() const
{
    QFont f = font();
    f.setPixelSize(metrics(m_size).namePixelSize);
    f.setWeight(QFont::Medium);
    return f;
}

QSize KeyCapView::sizeHint() const
{
    const Metrics m = metrics(m_size);
    const QFontMetrics symbol(symbolFont());
    const QFontMetrics name(nameFont());
    // Example for medium: a symbol 12 wide and a name 40 wide give a content width of 40, which is
    // below the minimum of 64, so width = 64 + 2·10 + 2 = 86. Height is the symbol line, plus 3,
    // plus the name line, plus 16, plus 3.
    const int contentWidth = std::max(symbol.horizontalAdvance(m_symbol), name.horizontalAdvance(m_name));
    const int width = std::max(m.minimumWidth, contentWidth) + 2 * m.horizontalInset + frameX;
    const int height = symbol.height() + symbolNameSpacing + name.height() + 2 * m.verticalInset + frameY;
    return {width, height};
}

// Insets the cap by 1 px left and right (frameX / 2), 1 px at the top and 2 px at the bottom (1 −
// frameY). On an 86 by 50 widget, the cap is 84 by 47 at (1, 1).
QRectF KeyCapView::capRect() const
{
    // Room for the shadow below the cap.
    return QRectF(rect()).adjusted(frameX / 2.0, 1, -frameX / 2.0, 1 - frameY);
}

QRectF KeyCapView::symbolRect() const
{
    const Metrics m = metrics(m_size);
    const QRectF content = capRect().adjusted(m.horizontalInset, m.verticalInset, -m.horizontalInset, -m.verticalInset);
    // The symbol takes the full content width and one line of the symbol font; nameRect is placed
    // below it, after symbolNameSpacing.
    return QRectF(content.left(), content.top(), content.width(), QFontMetrics(symbolFont()).height());
}

QRectF KeyCapView::nameRect() const
{
    const QRectF symbol = symbolRect();
    return QRectF(symbol.left(), symbol.bottom() + symbolNameSpacing, symbol.width(), QFontMetrics(nameFont()).height());
}

PaintedTitle::Painted KeyCapView::paintedTitle() const
{
    const QRectF room = nameRect();
    // Passes the full name as well as the elided one, so a reader gets the whole name even when an
    // ellipsis is painted.
    const QString shown = QFontMetrics(nameFont()).elidedText(m_name, Qt::ElideRight, int(room.width()));
    return {m_name, shown, room, nameFont()};
}

void KeyCapView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(capRect(), cornerRadius, cornerRadius);

    // The shadow fades from alpha 0.1 when unlit to 0.05 when lit.
    const qreal shadowAlpha = 0.1 + (0.05 - 0.1) * m_lit;
    // The shadow sits 1 px lower when unlit and directly under the cap when lit, so a held key
    // looks pressed down onto it.
    p.fillPath(shape.translated(0, 1 - m_lit), withAlpha(Qt::black, shadowAlpha));
    // The fill goes from the palette's Button colour to green at 18% alpha as the cap lights.
    const QColor fill = mix(palette().color(QPalette::Button), withAlpha(accentGreen, 0.18), m_lit);
    p.fillPath(shape, fill);
    p.setPen(QPen(mix(withAlpha(Qt::gray, 0.25), accentGreen, m_lit), 1));
    p.drawPath(shape);

    p.setFont(symbolFont());
    p.setPen(mix(palette().color(QPalette::WindowText), accentGreen, m_lit));
    p.drawText(symbolRect(), Qt::AlignCenter, m_symbol);

    const Painted name = paintedTitle();
    // The name's shade depends on the fill just computed, so it follows the lit blend frame by
    // frame.
    p.setFont(nameFont());
    // The placeholder grey, on a light cap in a shade dark enough to read there.
    p.setPen(SurfaceStyle::textShade(palette().color(QPalette::PlaceholderText),
                                     Contrast::over(fill, palette().color(QPalette::Window))));
    // Draws the text paintedTitle returned, in its room, so the painted name and the reported name
    // always match.
    p.drawText(name.room, Qt::AlignCenter | Qt::TextSingleLine, name.shown);
}
