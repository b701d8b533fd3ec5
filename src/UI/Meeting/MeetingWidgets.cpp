/*
 * Shared meeting-page widgets painted by hand. SymbolView renders a named symbol into a fixed
 * square pixmap. RoundedPanel and PanelButton draw a rounded, optionally stroked box, and the
 * button also fades its fill toward a hover colour and paints a focus ring. SelectableText lays
 * its text out with QTextLayout, caches heights per width for height-for-width layouts, and keeps
 * an anchor and a cursor as character offsets that mouse, keyboard, context menu and an
 * accessibility interface all read and set. That interface comes from a factory registered when
 * the first SelectableText is built.
 */
#include "UI/Meeting/MeetingWidgets.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/CardShadowEffect.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Common/Theme.h"
#include "Utilities/L10n.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

QColor MeetingStyle::liveRed()
{
    return QColor::fromRgbF(0.93f, 0.27f, 0.27f);
}

// MARK: - SymbolView

SymbolView::SymbolView(const QString &symbol, int pixelSize, const QColor &color, QWidget *parent)
    : QLabel(parent)
    , m_symbol(symbol)
    , m_pixelSize(pixelSize)
    , m_color(color)
{
    // A fixed square of the symbol's pixel size; it ignores the mouse so clicks and hover reach
    // the widget beneath, such as a PanelButton.
    setFixedSize(pixelSize, pixelSize);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    refresh();
}

void SymbolView::setSymbol(const QString &symbol)
{
    // An unchanged symbol, like an unchanged colour below, skips the re-render.
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    refresh();
}

void SymbolView::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    refresh();
}

void SymbolView::changeEvent(QEvent *event)
{
    // A move to a screen of another pixel ratio draws the symbol again at that ratio.
    if (event->type() == QEvent::ScreenChangeInternal)
        refresh();
    QLabel::changeEvent(event);
}

void SymbolView::refresh()
{
    // The ratio passed is never below 2.0, even on a screen of ratio 1.
    setPixmap(SymbolIcon::pixmap(m_symbol, m_pixelSize, m_color, std::max<qreal>(2.0, devicePixelRatioF())));
}

// MARK: - RoundedPanel

RoundedPanel::RoundedPanel(QWidget *parent)
    : QWidget(parent)
{
}

void RoundedPanel::setFill(const QColor &fill)
{
    // Unlike setStroke and setRadius, an unchanged fill causes no repaint.
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

void RoundedPanel::setStroke(const QColor &stroke, qreal width)
{
    m_stroke = stroke;
    m_strokeWidth = width;
    update();
}

void RoundedPanel::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box is inset by half the stroke width on each side, so a stroke centred on its edge
    // stays inside the widget: width 1 on a 100x30 widget gives a 99x29 box at (0.5, 0.5).
    const QRectF box = QRectF(rect()).adjusted(m_strokeWidth / 2, m_strokeWidth / 2, -m_strokeWidth / 2, -m_strokeWidth / 2);
    // A negative radius gives a pill of half the inset box's height, 14.5 in that example.
    const qreal radius = m_radius < 0 ? box.height() / 2 : m_radius;
    // No pen at all when the width is zero or the stroke colour is fully transparent.
    painter.setPen(m_strokeWidth > 0 && m_stroke.alpha() > 0 ? QPen(m_stroke, m_strokeWidth) : QPen(Qt::NoPen));
    painter.setBrush(m_fill);
    painter.drawRoundedRect(box, radius, radius);
}

// MARK: - PanelButton

PanelButton::PanelButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_content(new QHBoxLayout(this))
    , m_hoverAnimation(new QVariantAnimation(this))
{
    m_content->setContentsMargins(12, 6, 12, 6);
    m_content->setSpacing(6);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_hoverAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hoverLevel = value.toReal();
        update();
    });
}

void PanelButton::addChild(QWidget *child, int stretch, Qt::Alignment alignment)
{
    // Children ignore the mouse so presses, hover and the cursor belong to the button itself.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    child->setParent(this);
    m_content->addWidget(child, stretch, alignment);
}

void PanelButton::setFill(const QColor &fill, const QColor &hoverFill)
{
    m_fill = fill;
    m_hoverFill = hoverFill;
    update();
}

void PanelButton::setStroke(const QColor &stroke, qreal width)
{
    m_stroke = stroke;
    m_strokeWidth = width;
    update();
}

void PanelButton::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void PanelButton::setPadding(const QMargins &padding)
{
    m_content->setContentsMargins(padding);
}

void PanelButton::setShadow(const QColor &color, qreal blur, QPointF offset)
{
    // The shadow's radius is fixed at this call: with a negative radius it is half the height the
    // button has now, and later resizes do not change it.
    setGraphicsEffect(new CardShadowEffect(m_radius < 0 ? height() / 2.0 : m_radius, color, blur, offset, this));
}

QSize PanelButton::sizeHint() const
{
    // Size hints come from the content layout, so the button is as large as its children plus the
    // padding.
    return m_content->sizeHint();
}

QSize PanelButton::minimumSizeHint() const
{
    return m_content->minimumSize();
}

void PanelButton::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    // Stopping first and starting from the current level lets a hover reversed mid-fade run back
    // from where it stands.
    m_hoverAnimation->stop();
    const int duration = UiAnimation::duration(100);
    // Jumps straight to the end level when the duration is zero or there is no hover fill to fade
    // to.
    if (duration == 0 || !m_hoverFill.isValid()) {
        m_hoverLevel = hovering ? 1 : 0;
        update();
        return;
    }
    m_hoverAnimation->setDuration(duration);
    m_hoverAnimation->setStartValue(m_hoverLevel);
    m_hoverAnimation->setEndValue(hovering ? 1.0 : 0.0);
    m_hoverAnimation->start();
}

void PanelButton::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void PanelButton::leaveEvent(QEvent *event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void PanelButton::keyPressEvent(QKeyEvent *event)
{
    // Default key handling runs only when ButtonKeys reports that it did not take the key.
    if (!ButtonKeys::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}

void PanelButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(m_strokeWidth / 2, m_strokeWidth / 2, -m_strokeWidth / 2, -m_strokeWidth / 2);
    const qreal radius = m_radius < 0 ? box.height() / 2 : m_radius;
    QColor fill = m_fill;
    // Each channel moves linearly with the level: a fill alpha of 0, a hover alpha of 40 and a
    // level of 0.5 give alpha 20.
    if (m_hoverFill.isValid() && m_hoverLevel > 0) {
        const auto mix = [&](int a, int b) { return int(a + (b - a) * m_hoverLevel); };
        fill = QColor(mix(m_fill.red(), m_hoverFill.red()), mix(m_fill.green(), m_hoverFill.green()),
                      mix(m_fill.blue(), m_hoverFill.blue()), mix(m_fill.alpha(), m_hoverFill.alpha()));
    }
    painter.setPen(m_strokeWidth > 0 && m_stroke.alpha() > 0 ? QPen(m_stroke, m_strokeWidth) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    // Drawn after the fill so the ring lies over it, on the same box and radius.
    ButtonKeys::paintFocusRing(painter, this, box, radius);
}

// MARK: - SelectableText

namespace {

// Assistive technology reads a transcript's text as text: its name is the whole text, and the text
// interface gives its characters and the selection, so a screen reader can read a long turn.
class SelectableTextAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit SelectableTextAccessible(SelectableText *text)
        : QAccessibleWidget(text, QAccessible::StaticText)
    {
    }

    // Hands out the text interface this class implements itself; other interfaces come from
    // QAccessibleWidget.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override
    {
        // Both the name and the value carry the full text.
        if (kind == QAccessible::Name || kind == QAccessible::Value)
            return owner()->text();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectableText = true;
        state.readOnly = true;
        return state;
    }

    // Only index 0 exists, and only for a non-empty selection; any other index reports 0 to 0.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        const auto [start, end] = owner()->selection();
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && start != end) {
            *startOffset = start;
            *endOffset = end;
        }
    }
    int selectionCount() const override
    {
        const auto [start, end] = owner()->selection();
        return start != end ? 1 : 0;
    }
    void addSelection(int startOffset, int endOffset) override { owner()->setSelection(startOffset, endOffset); }
    // Removing collapses the selection to offset 0.
    void removeSelection(int) override { owner()->setSelection(0, 0); }
    void setSelection(int, int startOffset, int endOffset) override { owner()->setSelection(startOffset, endOffset); }
    // The larger offset of the ordered selection, whichever end the drag finished on.
    int cursorPosition() const override { return owner()->selection().second; }
    void setCursorPosition(int position) override { owner()->setSelection(position, position); }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = owner()->text();
        const int start = std::clamp(startOffset, 0, int(all.size()));
        // An end of -1 means the end of the text, and both offsets are clamped, so text(-5, 3) of
        // "abcdef" gives "abc".
        const int end = std::clamp(endOffset < 0 ? int(all.size()) : endOffset, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(owner()->text().size()); }
    // No geometry is offered: empty rects, no offset for a point, no scrolling and an empty
    // attribute run at the asked offset.
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    SelectableText *owner() const { return static_cast<SelectableText *>(widget()); }
};

QAccessibleInterface *selectableTextFactory(const QString &className, QObject *object)
{
    // Matches the meta-object class name, so only SelectableText objects get this interface; for
    // anything else the factory returns null and Qt's other factories answer.
    if (className == QLatin1String("SelectableText") && object && object->isWidgetType())
        return new SelectableTextAccessible(static_cast<SelectableText *>(object));
    return nullptr;
}

} // namespace

SelectableText::SelectableText(QWidget *parent)
    : QWidget(parent)
    , m_color(Theme::onSurface())
{
    // A function-local static runs the installation once for the process, on the first
    // SelectableText built.
    static const bool accessible = [] {
        QAccessible::installFactory(selectableTextFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    // Click focus lets a click take the keyboard focus for copy and select-all, without adding a
    // Tab stop.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With height-for-width set, layouts ask heightForWidth for the wrapped height at the width
    // they give.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QString());
}

void SelectableText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // A growing text keeps what was selected; anything else clears the selection.
    m_anchor = std::min<int>(m_anchor, int(text.size()));
    m_cursor = std::min<int>(m_cursor, int(text.size()));
    // Every cached size depends on the text, so all are dropped, and an m_layoutWidth of -1 forces
    // a new layout on the next paint.
    m_heightForWidth.clear();
    m_sizeHint = QSize();
    m_layoutWidth = -1;
    setAccessibleDescription(text);
    updateGeometry();
    update();
}

void SelectableText::setTextColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void SelectableText::setItalic(bool italic)
{
    QFont f = font();
    f.setItalic(italic);
    // setFont leads to a FontChange event, whose handling clears the caches.
    setFont(f);
}

int SelectableText::layOut(QTextLayout &layout, int width) const
{
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    // Breaks at word boundaries, and inside a word only when the word is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setText(m_text);
    layout.setFont(font());
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    const qreal leading = QFontMetricsF(font()).leading();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width is at least 1, so a zero or negative width still produces lines.
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        // Lines stack by their height plus the font's leading: three lines of height 17 with
        // leading 0 end at y = 51.
        y += line.height() + leading;
    }
    layout.endLayout();
    // Empty text still takes one line of the font's height.
    if (m_text.isEmpty())
        y = QFontMetricsF(font()).height();
    return int(std::ceil(y));
}

int SelectableText::heightForWidth(int width) const
{
    const auto cached = m_heightForWidth.constFind(width);
    if (cached != m_heightForWidth.cend())
        return *cached;
    QTextLayout layout;
    const int height = layOut(layout, width);
    // The cache holds at most 8 widths; a ninth clears it entirely before being inserted.
    if (m_heightForWidth.size() >= 8)
        m_heightForWidth.clear();
    m_heightForWidth.insert(width, height);
    return height;
}

QSize SelectableText::sizeHint() const
{
    if (m_sizeHint.isValid())
        return m_sizeHint;
    // The natural width is the single-line advance plus one pixel, kept between 40 and 480, with
    // the height wrapped at that width: a 600-pixel line gives a 480-wide hint.
    const int width = std::max(40, QFontMetrics(font()).horizontalAdvance(m_text) + 1);
    const int capped = std::min(width, 480);
    m_sizeHint = QSize(capped, heightForWidth(capped));
    return m_sizeHint;
}

QSize SelectableText::minimumSizeHint() const
{
    // At least 20 wide and one line of the font high.
    return QSize(20, QFontMetrics(font()).height());
}

void SelectableText::relayout()
{
    // Rebuilt only when there is no layout yet or the width differs from the one it was made for;
    // resize, font and text changes set m_layoutWidth to -1 to force a rebuild.
    if (m_layout && m_layoutWidth == width())
        return;
    m_layout = std::make_unique<QTextLayout>();
    m_layoutHeight = layOut(*m_layout, width());
    m_layoutWidth = width();
}

void SelectableText::resizeEvent(QResizeEvent *event)
{
    m_layoutWidth = -1;
    QWidget::resizeEvent(event);
}

void SelectableText::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_heightForWidth.clear();
        m_sizeHint = QSize();
        m_layoutWidth = -1;
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void SelectableText::paintEvent(QPaintEvent *)
{
    // Paint is where the layout is usually made, so it runs before the draw.
    relayout();
    QPainter painter(this);
    painter.setPen(m_color);
    QVector<QTextLayout::FormatRange> selections;
    if (m_anchor != m_cursor) {
        QTextLayout::FormatRange range;
        // The anchor and the cursor may be in either order; the range starts at the smaller one.
        range.start = std::min(m_anchor, m_cursor);
        range.length = std::abs(m_cursor - m_anchor);
        range.format.setBackground(Theme::withAlpha(Theme::primaryContainer(), 0.35));
        range.format.setForeground(m_color);
        selections << range;
    }
    m_layout->draw(&painter, QPointF(0, 0), selections);
}

int SelectableText::positionAt(const QPoint &point) const
{
    // Before any layout, or with no lines, every point maps to offset 0.
    if (!m_layout || m_layout->lineCount() == 0)
        return 0;
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        // The first line whose bottom lies below the point takes it, and a point below every line
        // falls to the last one; xToCursor maps the x within that line.
        if (point.y() < line.y() + line.height() || i == m_layout->lineCount() - 1)
            return line.xToCursor(point.x());
    }
    return int(m_text.size());
}

void SelectableText::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The layout may not exist before a first paint, and positionAt needs it.
    relayout();
    // A press collapses the selection to one offset; dragging then moves only the cursor.
    m_anchor = m_cursor = positionAt(event->position().toPoint());
    update();
}

void SelectableText::mouseMoveEvent(QMouseEvent *event)
{
    // Moves without the left button held, such as hovering, change nothing.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    relayout();
    m_cursor = positionAt(event->position().toPoint());
    update();
}

void SelectableText::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The word under the pointer.
    relayout();
    const int at = positionAt(event->position().toPoint());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text);
    words.setPosition(at);
    // At a boundary the word starts there, otherwise at the previous boundary; the finder is reset
    // before searching forward. For "hello world", a double-click at offset 2 selects 0 to 5.
    const qsizetype start = words.isAtBoundary() ? at : words.toPreviousBoundary();
    words.setPosition(at);
    const qsizetype end = words.toNextBoundary();
    // A failed search returns -1, so the start falls back to 0 and the end to the text's size.
    m_anchor = int(std::max<qsizetype>(0, start));
    m_cursor = int(end < 0 ? m_text.size() : end);
    update();
}

QString SelectableText::selectedText() const
{
    const int start = std::min(m_anchor, m_cursor);
    return m_text.mid(start, std::abs(m_cursor - m_anchor));
}

void SelectableText::selectAll()
{
    m_anchor = 0;
    m_cursor = int(m_text.size());
    update();
}

std::pair<int, int> SelectableText::selection() const
{
    return {std::min(m_anchor, m_cursor), std::max(m_anchor, m_cursor)};
}

void SelectableText::setSelection(int start, int end)
{
    const int size = int(m_text.size());
    m_anchor = std::clamp(start, 0, size);
    // The end is clamped between the clamped start and the size, so setSelection(5, 2) collapses
    // to 5 to 5.
    m_cursor = std::clamp(end, m_anchor, size);
    update();
}

void SelectableText::copySelection() const
{
    const QString selected = selectedText();
    // An empty selection leaves the clipboard untouched.
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected);
}

void SelectableText::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    // Other keys go on to QWidget, which lets them propagate to the parent.
    QWidget::keyPressEvent(event);
}

void SelectableText::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copy = menu.addAction(L("meeting.bubble.copy"));
    // Copy is disabled when nothing is selected; exec blocks until the menu closes and returns the
    // chosen action, or null.
    copy->setEnabled(!selectedText().isEmpty());
    QAction *all = menu.addAction(L("meeting.bubble.select_all"));
    QAction *chosen = menu.exec(event->globalPos());
    if (chosen == copy)
        copySelection();
    else if (chosen == all)
        selectAll();
}

void SelectableText::focusOutEvent(QFocusEvent *event)
{
    // The selection stays while a context menu is open; another click elsewhere clears it.
    if (event->reason() != Qt::PopupFocusReason && m_anchor != m_cursor) {
        // Collapses the selection onto the cursor, so the next selection starts from a single
        // offset.
        m_anchor = m_cursor;
        update();
    }
    QWidget::focusOutEvent(event);
}
