#include "support/LayoutCheck.h"

#include "UI/Common/ElidedLabel.h"
#include "UI/Common/LineLimitedLabel.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/Overlay.h"
#include "UI/Common/PaintedTitle.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWidget>

#include "UI/Common/ScaleFadeEffect.h"

#include <cmath>
#include <map>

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
    // A text that ends in "…" of its own ("正在连接…") is checked like any other: only the
    // label's own eliding is meant, and only where the whole text does not fit.
    const QString text = eliding ? eliding->paintedText() : label->text();
    if (text.isEmpty())
        return;
    if (eliding && eliding->isElided()) {
        const int room = label->contentsRect().width();
        if (textAdvance(label->font(), label->text()) <= room)
            faults << pathOf(label) + QStringLiteral(": ") + quoted(label->text())
                          + QStringLiteral(" is elided though it fits in %1 px").arg(room);
        return;
    }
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

// A widget that paints its own title: elided where it must show whole, elided with room to spare,
// or cut by the room it is painted in or by the widget's own edges.
void checkPaintedTitle(const QWidget *widget, const PaintedTitle &title, QStringList &faults)
{
    const PaintedTitle::Painted painted = title.paintedTitle();
    if (painted.whole.isEmpty())
        return;
    const QString where = pathOf(widget) + QStringLiteral(": ") + quoted(painted.whole);
    const QFontMetricsF metrics(painted.font);
    // Fractional advances: half a pixel is no cut.
    constexpr qreal slack = 0.5;
    const QRectF shown = painted.room.intersected(QRectF(widget->rect()));
    if (painted.shown != painted.whole) {
        const qreal whole = metrics.horizontalAdvance(painted.whole);
        if (!painted.mayElide)
            faults << where + QStringLiteral(" paints its title elided as %1 in %2 px, it needs %3")
                                  .arg(quoted(painted.shown)).arg(int(painted.room.width())).arg(std::ceil(whole));
        else if (whole <= shown.width())
            faults << where + QStringLiteral(" is painted elided as %1 though it fits: %2 px of %3")
                                  .arg(quoted(painted.shown)).arg(std::ceil(whole)).arg(int(shown.width()));
        else if (const QString fitting = metrics.elidedText(painted.whole, Qt::ElideRight, shown.width());
                 fitting.size() > painted.shown.size())
            // Cut shorter than its room asks: the room left over shows as a gap before the edge.
            faults << where + QStringLiteral(" is painted elided as %1 where %2 fits in %3 px")
                                  .arg(quoted(painted.shown), quoted(fitting)).arg(int(shown.width()));
        return;
    }
    const qreal needed = metrics.horizontalAdvance(painted.shown);
    if (shown.width() + slack < needed)
        faults << where + QStringLiteral(" paints its title cut: %1 px shown, it needs %2").arg(int(shown.width())).arg(std::ceil(needed));
    else if (shown.height() + 1 < metrics.height())
        faults << where + QStringLiteral(" paints its title cut: %1 px high, it needs %2").arg(int(shown.height())).arg(std::ceil(metrics.height()));
}

void checkButton(const QAbstractButton *button, QStringList &faults)
{
    const QString text = button->text();
    if (text.isEmpty())
        return;
    const QString where = pathOf(button) + QStringLiteral(": ") + quoted(text);
    if (const auto *kit = qobject_cast<const KitButton *>(button)) {
        const QSize needed = kit->minimumSizeHint();
        if (kit->height() < needed.height())
            faults << where + QStringLiteral(" is %1 high, its title needs %2").arg(kit->height()).arg(needed.height());
        return;
    }
    if (qobject_cast<const QPushButton *>(button) || qobject_cast<const QToolButton *>(button)) {
        const int needed = textAdvance(button->font(), text);
        if (button->contentsRect().width() < needed)
            faults << where + QStringLiteral(" is %1 wide, its title needs %2").arg(button->contentsRect().width()).arg(needed);
    }
}

// Drawn as nothing by its effect: faded out, or scaled to nothing.
bool drawnInvisible(const QWidget *widget)
{
    const QGraphicsEffect *effect = widget->graphicsEffect();
    if (!effect || !effect->isEnabled())
        return false;
    if (const auto *fade = qobject_cast<const QGraphicsOpacityEffect *>(effect))
        return fade->opacity() < 0.02;
    if (const auto *scaleFade = qobject_cast<const ScaleFadeEffect *>(effect))
        return scaleFade->opacity() < 0.02 || scaleFade->scale() < 0.02;
    return false;
}

bool seenIn(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *at = widget; at && at != window; at = at->parentWidget())
        if (drawnInvisible(at))
            return false;
    return true;
}

// Children a stock widget lays out itself, one over another on purpose (a scroll area's viewport
// and bars, a field's buttons).
bool arrangesOwnChildren(const QWidget *parent)
{
    return qobject_cast<const QAbstractScrollArea *>(parent) || qobject_cast<const QComboBox *>(parent)
           || qobject_cast<const QAbstractSpinBox *>(parent) || qobject_cast<const QLineEdit *>(parent);
}

double luminance(QRgb colour)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

QString colourText(QRgb colour)
{
    return QColor(colour).name();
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
        if (const auto *title = dynamic_cast<const PaintedTitle *>(widget))
            checkPaintedTitle(widget, *title, faults);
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

QStringList overlapping(QWidget *window)
{
    QStringList faults;
    QList<QWidget *> parents = visibleWidgets(window);
    parents.prepend(window);
    for (const QWidget *parent : parents) {
        if (arrangesOwnChildren(parent) || !seenIn(parent, window))
            continue;
        // In stacking order: a later sibling is drawn over an earlier one.
        QList<const QWidget *> shown;
        for (const QObject *child : parent->children()) {
            const auto *widget = qobject_cast<const QWidget *>(child);
            if (widget && !widget->isWindow() && widget->isVisibleTo(window) && !widget->size().isEmpty()
                && !drawnInvisible(widget) && !Overlay::coversSiblings(widget))
                shown << widget;
        }
        for (qsizetype upper = 1; upper < shown.size(); ++upper)
            for (qsizetype lower = 0; lower < upper; ++lower) {
                const QRect common = shown[upper]->geometry().intersected(shown[lower]->geometry());
                if (!common.isEmpty())
                    faults << pathOf(shown[upper]) + QStringLiteral(" covers its sibling %1: (%2,%3) %4")
                                                         .arg(segment(shown[lower])).arg(common.x()).arg(common.y())
                                                         .arg(sizeText(common.size()));
            }
    }
    return faults;
}

QStringList emptyBands(QWidget *window, bool opaqueWidgets)
{
    QStringList faults;
    for (QWidget *widget : visibleWidgets(window)) {
        if (widget->size().isEmpty() || !seenIn(widget->parentWidget(), window))
            continue;
        // Given room in its parent's layout, yet drawn as nothing: the room shows as an empty band.
        const QWidget *parent = widget->parentWidget();
        if (drawnInvisible(widget) && parent && parent->layout() && parent->layout()->indexOf(widget) >= 0) {
            faults << pathOf(widget) + QStringLiteral(" takes %1 in its parent's layout but is drawn invisible")
                                           .arg(sizeText(widget->size()));
            continue;
        }
        // A widget that says it paints all of itself is painted over nothing on a real screen: what
        // it leaves shows black or stale pixels there, whatever its parent paints offscreen.
        // (A translucent widget is without a background of its own on purpose.)
        if (!opaqueWidgets || widget->testAttribute(Qt::WA_TranslucentBackground)
            || (!widget->testAttribute(Qt::WA_OpaquePaintEvent) && !widget->testAttribute(Qt::WA_NoSystemBackground)))
            continue;
        QImage image(widget->size(), QImage::Format_RGB32);
        image.fill(backdrop);
        QPainter painter(&image);
        QWidget::RenderFlags flags = QWidget::DrawChildren;
        if (widget->autoFillBackground())
            flags |= QWidget::DrawWindowBackground;
        widget->render(&painter, QPoint(), QRegion(), flags);
        painter.end();
        if (const int count = unpaintedPixels(image))
            faults << pathOf(widget) + QStringLiteral(" paints as opaque but leaves %1 of its pixels unpainted").arg(count);
    }
    return faults;
}

QStringList lowContrast(QWidget *window, double least)
{
    QStringList faults;
    // As the window is seen, its own background included.
    QImage seen(window->size(), QImage::Format_RGB32);
    seen.fill(backdrop);
    {
        QPainter painter(&seen);
        window->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    QList<QWidget *> widgets = visibleWidgets(window);
    widgets.prepend(window);
    // What lies under a shown overlay that takes the pointer (a sheet over the page, an alert over
    // a sheet) is dimmed behind it on purpose: its text is not read there.
    QList<const QWidget *> overlays;
    for (const QWidget *widget : widgets)
        if (Overlay::coversSiblings(widget) && !widget->testAttribute(Qt::WA_TransparentForMouseEvents) && seenIn(widget, window))
            overlays << widget;
    const auto underOverlay = [&](const QWidget *widget) {
        const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
        for (const QWidget *overlay : overlays) {
            if (overlay == widget || overlay->isAncestorOf(widget))
                continue;
            // Only an overlay stacked above the widget: one of the widget's ancestors' later siblings.
            const QWidget *parent = overlay->parentWidget();
            const QWidget *below = widget;
            while (below && below->parentWidget() != parent)
                below = below->parentWidget();
            if (!below)
                continue;
            const QObjectList &order = parent->children();
            if (order.indexOf(below) < order.indexOf(overlay)
                && area.intersects(QRect(overlay->mapTo(window, QPoint(0, 0)), overlay->size())))
                return true;
        }
        return false;
    };
    for (const QWidget *widget : widgets) {
        if (!seenIn(widget, window) || underOverlay(widget))
            continue;
        QString text;
        QRect area;
        QRgb stated = 0;
        bool known = false;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            const bool rich = label->textFormat() == Qt::RichText
                              || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            if (rich || label->text().trimmed().isEmpty())
                continue;
            text = label->text();
            area = label->contentsRect();
            stated = label->palette().color(label->isEnabled() ? QPalette::Active : QPalette::Disabled, label->foregroundRole()).rgb();
            known = true;
        } else if (const auto *title = dynamic_cast<const PaintedTitle *>(widget)) {
            const PaintedTitle::Painted painted = title->paintedTitle();
            if (painted.shown.trimmed().isEmpty())
                continue;
            text = painted.whole;
            area = painted.room.toAlignedRect();
        } else {
            continue;
        }
        // Only what is shown of it: its ancestors and the window cut it.
        area = QRect(widget->mapTo(window, area.topLeft()), area.size()).intersected(seen.rect());
        for (const QWidget *at = widget->parentWidget(); at && at != window; at = at->parentWidget())
            area = area.intersected(QRect(at->mapTo(window, QPoint(0, 0)), at->size()));
        if (area.width() < 4 || area.height() < 4)
            continue;
        // The background is the colour most of the area shows; the text is the colour that stands
        // out most from it (its own colour, where a glyph's stroke shows it whole).
        std::map<QRgb, int> counts;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(seen.constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x)
                ++counts[line[x] | 0xff000000];
        }
        QRgb background = 0;
        int most = 0;
        for (const auto &[colour, count] : counts)
            if (count > most) {
                most = count;
                background = colour;
            }
        if ((background & 0xffffff) == (backdrop & 0xffffff))
            continue; // drawn over whatever is behind the window
        const double back = luminance(background);
        const auto ratioTo = [&](QRgb colour) {
            const double front = luminance(colour);
            return (std::max(front, back) + 0.05) / (std::min(front, back) + 0.05);
        };
        QRgb foreground = background;
        double ratio = 1;
        bool statedShows = false;
        for (const auto &[colour, count] : counts) {
            if ((colour & 0xffffff) == (backdrop & 0xffffff))
                continue;
            const double r = ratioTo(colour);
            if (r > ratio) {
                ratio = r;
                foreground = colour;
            }
            if (known && std::abs(qRed(colour) - qRed(stated)) <= 6 && std::abs(qGreen(colour) - qGreen(stated)) <= 6
                && std::abs(qBlue(colour) - qBlue(stated)) <= 6)
                statedShows = true;
        }
        // Not a pixel of the text shows in its place (it is drawn elsewhere, or covered): there
        // is nothing to read, so nothing to measure.
        if (ratio < 1.05)
            continue;
        if (statedShows && ratioTo(stated) < ratio) {
            // Its own colour shows whole: the stroke's edges are lighter and darker than it.
            foreground = stated;
            ratio = ratioTo(stated);
        }
        if (ratio < least)
            faults << pathOf(widget)
                          + QStringLiteral(" has text at %1:1 contrast (%2 on %3), under %4:1: ")
                                .arg(QString::number(ratio, 'f', 2), colourText(foreground), colourText(background),
                                     QString::number(least, 'g', 3))
                          + quoted(text);
    }
    return faults;
}

QStringList run(QWidget *window, const Options &options)
{
    QStringList faults = cutText(window);
    faults << outsideParents(window);
    faults << overlapping(window);
    // In an opaque window the look for unpainted pixels sees what an opaque widget leaves.
    faults << emptyBands(window, !options.opaque);
    faults << lowContrast(window);
    if (options.opaque)
        faults << unpainted(window);
    return faults;
}

} // namespace LayoutCheck
