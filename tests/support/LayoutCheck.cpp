#include "support/LayoutCheck.h"

#include "UI/Common/ElidedLabel.h"
#include "UI/Common/LineLimitedLabel.h"
#include "UI/Common/KitButton.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWidget>

#include <cmath>

namespace LayoutCheck {

namespace {

// Not a colour any view draws with, so every pixel of it is one nothing painted.
const QRgb backdrop = qRgb(255, 0, 255);

const QChar ellipsis(0x2026);

QString segment(const QWidget *widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    const QString type = QString::fromLatin1(widget->metaObject()->className());
    const QWidget *parent = widget->parentWidget();
    if (!parent || widget->isWindow())
        return type;
    int index = 0;
    for (const QObject *sibling : parent->children()) {
        if (sibling == widget)
            break;
        if (sibling->isWidgetType() && QString::fromLatin1(sibling->metaObject()->className()) == type
            && sibling->objectName().isEmpty())
            ++index;
    }
    return type + QLatin1Char('#') + QString::number(index);
}

QList<QWidget *> visibleWidgets(QWidget *window)
{
    QList<QWidget *> shown;
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (QWidget *widget : all)
        if (!widget->isWindow() && widget->isVisibleTo(window) && widget->window() == window)
            shown << widget;
    return shown;
}

QString sizeText(QSize size)
{
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
}

int textAdvance(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return int(std::ceil(widest));
}

QString quoted(const QString &text)
{
    const QString line = text.simplified();
    return QLatin1Char('"') + (line.size() > 40 ? line.left(40) + ellipsis : line) + QLatin1Char('"');
}

void checkLabel(const QLabel *label, QStringList &faults)
{
    // A label meant to elide paints its text cut (at the end, or in the middle where it is told
    // to): that is what is checked.
    // A label limited to a few lines paints those, the last one cut with an ellipsis: its lines
    // must fit its height.
    if (const auto *limited = qobject_cast<const LineLimitedLabel *>(label)) {
        const int needed = limited->hasHeightForWidth() ? limited->heightForWidth(limited->width()) : limited->sizeHint().height();
        if (limited->height() < needed)
            faults << pathOf(label) + QStringLiteral(": ") + quoted(label->text())
                          + QStringLiteral(" is cut: %1 high, its lines need %2").arg(limited->height()).arg(needed);
        return;
    }
    const auto *eliding = qobject_cast<const ElidedLabel *>(label);
    const QString text = eliding ? eliding->paintedText() : label->text();
    if (text.isEmpty() || text.endsWith(ellipsis) || (eliding && eliding->isElided()))
        return;
    if (eliding) {
        if (label->height() < label->minimumSizeHint().height())
            faults << pathOf(label) + QStringLiteral(": ") + quoted(text)
                          + QStringLiteral(" is %1 high, its line needs %2").arg(label->height()).arg(label->minimumSizeHint().height());
        else if (label->contentsRect().width() < textAdvance(label->font(), text))
            faults << pathOf(label) + QStringLiteral(": ") + quoted(text)
                          + QStringLiteral(" is painted whole in %1 px, it needs %2").arg(label->contentsRect().width()).arg(textAdvance(label->font(), text));
        return;
    }
    const QString where = pathOf(label) + QStringLiteral(": ") + quoted(text);
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (label->height() < needed)
            faults << where + QStringLiteral(" is cut: %1 high, its text needs %2 at width %3")
                                  .arg(label->height()).arg(needed).arg(label->width());
        return;
    }
    const QSize needed = label->sizeHint();
    if (label->width() < needed.width() || label->height() < needed.height())
        faults << where + QStringLiteral(" is cut: %1, its text needs %2").arg(sizeText(label->size()), sizeText(needed));
}

void checkButton(const QAbstractButton *button, QStringList &faults)
{
    const QString text = button->text();
    if (text.isEmpty())
        return;
    const QString where = pathOf(button) + QStringLiteral(": ") + quoted(text);
    if (const auto *kit = qobject_cast<const KitButton *>(button)) {
        const QSize needed = kit->minimumSizeHint();
        if (kit->isTitleElided())
            faults << where + QStringLiteral(" paints its title elided at %1 (needs %2)").arg(sizeText(kit->size()), sizeText(needed));
        else if (kit->height() < needed.height())
            faults << where + QStringLiteral(" is %1 high, its title needs %2").arg(kit->height()).arg(needed.height());
        return;
    }
    if (qobject_cast<const QPushButton *>(button) || qobject_cast<const QToolButton *>(button)) {
        const int needed = textAdvance(button->font(), text);
        if (button->contentsRect().width() < needed)
            faults << where + QStringLiteral(" is %1 wide, its title needs %2").arg(button->contentsRect().width()).arg(needed);
    }
}

bool isScrollContent(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    const auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent;
}

} // namespace

QString pathOf(const QWidget *widget)
{
    QStringList segments;
    for (const QWidget *at = widget; at; at = at->isWindow() ? nullptr : at->parentWidget())
        segments.prepend(segment(at));
    return segments.join(QLatin1Char('/'));
}

QStringList cutText(QWidget *window)
{
    QStringList faults;
    QList<QWidget *> widgets = visibleWidgets(window);
    widgets.prepend(window);
    for (const QWidget *widget : widgets) {
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            checkLabel(label, faults);
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            checkButton(button, faults);
    }
    return faults;
}

QStringList outsideParents(QWidget *window)
{
    QStringList faults;
    // A scroll area's content may reach past its viewport only where the area scrolls that way.
    for (const QScrollArea *area : window->findChildren<QScrollArea *>()) {
        const QWidget *content = area->widget();
        if (!content || !area->isVisibleTo(window) || area->window() != window)
            continue;
        const bool scrollsAcross = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff
                                   && area->horizontalScrollBar()->isVisibleTo(window);
        if (!scrollsAcross && content->width() > area->viewport()->width())
            faults << pathOf(content) + QStringLiteral(" is %1 wide in a viewport %2 wide that does not scroll across")
                                            .arg(content->width()).arg(area->viewport()->width());
    }
    for (const QWidget *widget : visibleWidgets(window)) {
        const QWidget *parent = widget->parentWidget();
        if (!parent || isScrollContent(widget) || widget->size().isEmpty())
            continue;
        if (!parent->rect().contains(widget->geometry()))
            faults << pathOf(widget) + QStringLiteral(" lies outside its parent: (%1,%2) %3 in %4")
                                           .arg(widget->x()).arg(widget->y())
                                           .arg(sizeText(widget->size()), sizeText(parent->size()));
    }
    return faults;
}

QImage drawnOverBackdrop(QWidget *window)
{
    QImage image(window->size(), QImage::Format_RGB32);
    image.fill(backdrop);
    QPainter painter(&image);
    // Only what the widgets paint: a window that leaves its background to the platform shows
    // black or stale pixels on a real X server there. A masked widget is drawn from its mask's
    // bounding rectangle: keep it at its own place.
    const QRegion mask = window->mask();
    window->render(&painter, mask.isEmpty() ? QPoint() : mask.boundingRect().topLeft(), QRegion(), QWidget::DrawChildren);
    // Outside a window's shape nothing of it is shown, so nothing there can be left unpainted.
    if (!mask.isEmpty()) {
        painter.setClipRegion(QRegion(image.rect()).subtracted(mask));
        painter.fillRect(image.rect(), Qt::black);
    }
    return image;
}

int unpaintedPixels(const QImage &drawn)
{
    int count = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x)
            count += (line[x] & 0xffffff) == (backdrop & 0xffffff);
    }
    return count;
}

QStringList unpainted(QWidget *window)
{
    const QImage drawn = drawnOverBackdrop(window);
    if (unpaintedPixels(drawn) == 0)
        return {};
    // Name the widgets under the unpainted pixels, deepest first, a few at most.
    QStringList owners;
    QRect area;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            if ((line[x] & 0xffffff) != (backdrop & 0xffffff))
                continue;
            area |= QRect(x, y, 1, 1);
            // Named from a coarse grid: one look-up per pixel would take seconds on a bare window.
            if (x % 8 != 0 || y % 8 != 0 || owners.size() >= 4)
                continue;
            const QWidget *under = window->childAt(x, y);
            const QString owner = pathOf(under ? under : window);
            if (!owners.contains(owner) && owners.size() < 4)
                owners << owner;
        }
    }
    if (owners.isEmpty()) {
        const QWidget *under = window->childAt(area.center());
        owners << pathOf(under ? under : window);
    }
    return {QStringLiteral("%1 pixels unpainted within (%2,%3) %4, under %5")
                .arg(unpaintedPixels(drawn)).arg(area.x()).arg(area.y())
                .arg(sizeText(area.size()), owners.join(QStringLiteral(", ")))};
}

QStringList run(QWidget *window, const Options &options)
{
    QStringList faults = cutText(window);
    faults << outsideParents(window);
    if (options.opaque)
        faults << unpainted(window);
    return faults;
}

} // namespace LayoutCheck
