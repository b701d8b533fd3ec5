#include "UI/Common/KitStyle.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace {

constexpr int minimumHandle = 24;

QPainterPath roundedBox(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A field's box: white (or the widget's base colour), a light outline, the primary colour while it
// has the focus; dimmed when disabled.
void drawFieldBox(QPainter *painter, const QStyleOption *option, const QWidget *widget)
{
    const bool enabled = option->state & QStyle::State_Enabled;
    const bool focused = option->state & QStyle::State_HasFocus;
    const bool hovered = enabled && (option->state & QStyle::State_MouseOver);
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill = option->palette.color(QPalette::Base);
    if (!enabled)
        fill = Theme::inputBackground();
    painter->fillPath(roundedBox(box, KitStyle::fieldRadius), fill);
    QColor edge = Theme::withAlpha(Theme::outlineVariant(), 0.9);
    if (focused)
        edge = Theme::primary();
    else if (hovered)
        edge = Theme::outline();
    painter->setPen(QPen(edge, focused ? 1.5 : 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(roundedBox(focused ? box.adjusted(0.25, 0.25, -0.25, -0.25) : box, KitStyle::fieldRadius));
    painter->restore();
    Q_UNUSED(widget);
}

QColor chevronColour(bool enabled)
{
    return enabled ? Theme::onSurfaceVariant() : Theme::withAlpha(Theme::outline(), 0.6);
}

// A chevron symbol at `size` with its box's top left corner at `topLeft`, on whole pixels: drawn at
// a fraction of a pixel the same chevron would smear into a lighter, different set of pixels.
void drawSymbolAt(QPainter &painter, QPointF topLeft, const QString &symbol, int size, bool enabled)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap chevron = SymbolIcon::pixmap(symbol, size, chevronColour(enabled), ratio);
    painter.drawPixmap(QPointF(std::round(topLeft.x()), std::round(topLeft.y())), chevron);
}

// A spin box's step arrow (smaller than a picker's: two share the field's height), centred in `rect`.
void drawStepChevron(QPainter *painter, const QRect &rect, const QString &symbol, const QStyleOption *option)
{
    constexpr int size = 8;
    const QPointF centre = QRectF(rect).center();
    drawSymbolAt(*painter, centre - QPointF(size / 2.0, size / 2.0), symbol, size, option->state & QStyle::State_Enabled);
}

// How far the base style's text area of a framed picker or spin box (its line edit, or a picker's
// value) starts from the box's start edge, for a box like `atRest` not pressed (a pressed picker's
// value moves with the press).
template <typename Option>
int baseTextStart(const QStyle *base, QStyle::ComplexControl control, Option atRest, const QWidget *widget)
{
    atRest.state &= ~(QStyle::State_Sunken | QStyle::State_On);
    const QStyle::SubControl field = control == QStyle::CC_ComboBox ? QStyle::SC_ComboBoxEditField : QStyle::SC_SpinBoxEditField;
    const QRect text = QStyle::visualRect(atRest.direction, atRest.rect, base->subControlRect(control, &atRest, field, widget));
    return text.left() - atRest.rect.left();
}

bool framedBox(QStyle::ComplexControl control, const QStyleOptionComplex *option)
{
    if (control == QStyle::CC_ComboBox) {
        const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
        return combo && combo->frame;
    }
    if (control == QStyle::CC_SpinBox) {
        const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
        return spin && spin->frame;
    }
    return false;
}

// The up-and-down pair: each chevron's ink stands 4 pixels tall in its box (rows 3 to 6 of 10);
// the one pointing up ends a row above the centre line, the one pointing down starts a row below.
constexpr int pairUpTop = -7;
constexpr int pairDownTop = -2;

} // namespace

KitStyle::KitStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QStringLiteral("kitStyle"));
}

QSize KitStyle::chevronExtent(Chevron chevron)
{
    if (chevron == Chevron::upAndDown)
        return {chevronSize, pairDownTop + chevronSize - pairUpTop};
    return {chevronSize, chevronSize};
}

void KitStyle::drawChevron(QPainter &painter, QPointF centre, Chevron chevron, bool enabled)
{
    const qreal left = centre.x() - chevronSize / 2.0;
    if (chevron == Chevron::down) {
        drawSymbolAt(painter, QPointF(left, centre.y() - chevronSize / 2.0), QStringLiteral("chevron.down"), chevronSize, enabled);
        return;
    }
    const qreal middle = std::round(centre.y());
    drawSymbolAt(painter, QPointF(left, middle + pairUpTop), QStringLiteral("chevron.up"), chevronSize, enabled);
    drawSymbolAt(painter, QPointF(left, middle + pairDownTop), QStringLiteral("chevron.down"), chevronSize, enabled);
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    switch (element) {
    case PE_FrameFocusRect:
        // The desktop's focus frame gives way to the kit's ring, drawn only when the keyboard moved
        // the focus there.
        if (widget && ButtonKeys::showsFocusRing(widget))
            ButtonKeys::drawFocusRing(*painter, roundedBox(QRectF(widget->rect()), 6));
        return;
    case PE_PanelLineEdit:
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option)) {
            // A line edit inside a picker or a date field is drawn by its owner's box.
            if (widget && (qobject_cast<const QComboBox *>(widget->parentWidget())
                           || qobject_cast<const QAbstractSpinBox *>(widget->parentWidget())))
                return;
            if (frame->lineWidth > 0) {
                drawFieldBox(painter, option, widget);
                return;
            }
        }
        break; // a frameless field is its owner's to draw
    case PE_FrameLineEdit:
        drawFieldBox(painter, option, widget);
        return;
    case PE_PanelButtonCommand: {
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        const bool prominent = button && (button->features & QStyleOptionButton::DefaultButton);
        const bool enabled = option->state & State_Enabled;
        const bool down = option->state & (State_Sunken | State_On);
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!enabled)
            painter->setOpacity(0.4);
        if (prominent) {
            painter->fillPath(roundedBox(box, fieldRadius), Theme::primary());
        } else {
            painter->fillPath(roundedBox(box, fieldRadius), Theme::surfaceContainerLowest());
            painter->setPen(QPen(Theme::outlineVariant(), 1));
            painter->drawPath(roundedBox(box, fieldRadius));
        }
        if (enabled && (down || (option->state & State_MouseOver)))
            painter->fillPath(roundedBox(box, fieldRadius), down ? QColor(0, 0, 0, 36) : QColor(0, 0, 0, 10));
        painter->restore();
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void KitStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    switch (element) {
    case CE_PushButtonLabel:
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            QStyleOptionButton label(*button);
            const QColor text = (button->features & QStyleOptionButton::DefaultButton) ? Theme::onPrimary() : Theme::onSurface();
            label.palette.setColor(QPalette::ButtonText, text);
            QProxyStyle::drawControl(element, &label, painter, widget);
            return;
        }
        break;
    case CE_ScrollBarAddLine:
    case CE_ScrollBarSubLine:
    case CE_ScrollBarAddPage:
    case CE_ScrollBarSubPage:
    case CE_ScrollBarFirst:
    case CE_ScrollBarLast:
        return; // a clear track, no arrow buttons
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    switch (control) {
    case CC_ComboBox:
        if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option)) {
            if (combo->frame)
                drawFieldBox(painter, option, widget);
            const QRect arrow = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
            drawChevron(*painter, QRectF(arrow).center(), Chevron::down, option->state & State_Enabled);
            return;
        }
        break;
    case CC_SpinBox:
        if (const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option)) {
            if (spin->frame)
                drawFieldBox(painter, option, widget);
            if (spin->buttonSymbols != QAbstractSpinBox::NoButtons) {
                const QRect up = subControlRect(CC_SpinBox, spin, SC_SpinBoxUp, widget);
                const QRect down = subControlRect(CC_SpinBox, spin, SC_SpinBoxDown, widget);
                QStyleOption upOption(*option);
                if (!(spin->stepEnabled & QAbstractSpinBox::StepUpEnabled))
                    upOption.state &= ~State_Enabled;
                QStyleOption downOption(*option);
                if (!(spin->stepEnabled & QAbstractSpinBox::StepDownEnabled))
                    downOption.state &= ~State_Enabled;
                drawStepChevron(painter, up, QStringLiteral("chevron.up"), &upOption);
                drawStepChevron(painter, down, QStringLiteral("chevron.down"), &downOption);
            }
            return;
        }
        break;
    case CC_ScrollBar:
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            if (bar->maximum == bar->minimum)
                return; // nothing to scroll: nothing to show
            const QRect handle = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
            const bool active = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
            const bool horizontal = bar->orientation == Qt::Horizontal;
            // A slim handle in the middle of the bar, wider while the pointer is on it.
            const int thickness = active ? 8 : 6;
            QRectF shape = QRectF(handle);
            if (horizontal)
                shape = QRectF(shape.left() + 1, shape.center().y() - thickness / 2.0, shape.width() - 2, thickness);
            else
                shape = QRectF(shape.center().x() - thickness / 2.0, shape.top() + 1, thickness, shape.height() - 2);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(active ? Theme::outline() : Theme::withAlpha(Theme::outline(), 0.55));
            painter->drawRoundedRect(shape, thickness / 2.0, thickness / 2.0);
            painter->restore();
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect KitStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                               const QWidget *widget) const
{
    if (control == CC_ScrollBar) {
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            // The whole bar is the groove: no arrow buttons at either end.
            const QRect whole = bar->rect;
            const bool horizontal = bar->orientation == Qt::Horizontal;
            const int length = horizontal ? whole.width() : whole.height();
            const int range = bar->maximum - bar->minimum;
            int handle = length;
            if (range > 0) {
                const qint64 proportional = qint64(length) * bar->pageStep / (qint64(range) + bar->pageStep);
                handle = std::clamp(int(proportional), std::min(minimumHandle, length), length);
            }
            const int position = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                         length - handle, bar->upsideDown);
            const auto along = [&](int start, int size) {
                return horizontal ? QRect(whole.left() + start, whole.top(), size, whole.height())
                                  : QRect(whole.left(), whole.top() + start, whole.width(), size);
            };
            QRect result;
            switch (subControl) {
            case SC_ScrollBarSlider: result = along(position, handle); break;
            case SC_ScrollBarSubPage: result = along(0, position); break;
            case SC_ScrollBarAddPage: result = along(position + handle, length - position - handle); break;
            case SC_ScrollBarGroove: result = whole; break;
            default: return {};
            }
            return visualRect(bar->direction, whole, result);
        }
    }
    if ((subControl == SC_ComboBoxEditField && control == CC_ComboBox) || (subControl == SC_SpinBoxEditField && control == CC_SpinBox)) {
        // The text area of a framed picker or date or time field starts `fieldPadding` inside its
        // box (a pressed picker's value still moves with the press, as the base style moves it).
        const QRect base = QProxyStyle::subControlRect(control, option, subControl, widget);
        if (!framedBox(control, option))
            return base;
        const int start = control == CC_ComboBox
            ? baseTextStart(baseStyle(), control, *qstyleoption_cast<const QStyleOptionComboBox *>(option), widget)
            : baseTextStart(baseStyle(), control, *qstyleoption_cast<const QStyleOptionSpinBox *>(option), widget);
        const int inset = std::max(0, fieldPadding - start);
        QRect logical = visualRect(option->direction, option->rect, base);
        logical.setLeft(std::min(logical.left() + inset, logical.right()));
        return visualRect(option->direction, option->rect, logical);
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

QRect KitStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    const QRect rect = QProxyStyle::subElementRect(element, option, widget);
    // The text of a framed field keeps `fieldPadding` clear of the box at both ends.
    if (element == SE_LineEditContents) {
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option); frame && frame->lineWidth > 0) {
            const int inset = std::max(0, fieldPadding - (rect.left() - option->rect.left()));
            return rect.adjusted(inset, 0, -inset, 0);
        }
    }
    return rect;
}

QSize KitStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                                 const QWidget *widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    // A field asks for the size at which its text area, padding taken, holds what it measured.
    switch (type) {
    case CT_LineEdit:
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option); frame && frame->lineWidth > 0)
            size.rwidth() += 2 * std::max(0, fieldPadding - frame->lineWidth);
        break;
    case CT_ComboBox:
        if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option); combo && combo->frame) {
            // A date field with a calendar asks with an empty option: its text is a line edit's.
            QStyleOptionComboBox sample(*combo);
            sample.editable = combo->editable || qobject_cast<const QAbstractSpinBox *>(widget);
            sample.state &= ~(State_Sunken | State_On);
            sample.rect = QRect(QPoint(0, 0), size);
            // A line edit keeps 2 pixels of its own on each side; a picker draws its value 1 pixel in.
            const int room = subControlRect(CC_ComboBox, &sample, SC_ComboBoxEditField, widget).width() - (sample.editable ? 4 : 2);
            size.rwidth() += std::max(0, contentsSize.width() - room);
        }
        break;
    case CT_SpinBox:
        if (const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option); spin && spin->frame) {
            QStyleOptionSpinBox sample(*spin);
            sample.rect = QRect(QPoint(0, 0), size);
            const int room = subControlRect(CC_SpinBox, &sample, SC_SpinBoxEditField, widget).width() - 4;
            size.rwidth() += std::max(0, contentsSize.width() - room);
        }
        break;
    default:
        break;
    }
    return size;
}

int KitStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return scrollBarExtent;
    case PM_ScrollBarSliderMin:
        return minimumHandle;
    case PM_ScrollView_ScrollBarSpacing:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int KitStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_ScrollBar_ContextMenu:
        return false; // its entries name the arrow buttons the bar no longer has
    case SH_ComboBox_Popup:
        return false; // a plain list under the picker, not a menu drawn over it
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void KitStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // Fields and pickers follow the pointer (their outline darkens under it).
    if (qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QLineEdit *>(widget)
        || qobject_cast<QScrollBar *>(widget) || qobject_cast<QPushButton *>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

void KitStyle::unpolish(QWidget *widget)
{
    QProxyStyle::unpolish(widget);
}
