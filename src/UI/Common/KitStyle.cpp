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

// The kit's chevron, centred in `rect`.
void drawChevron(QPainter *painter, const QRect &rect, const QString &symbol, const QStyleOption *option, int size = 10)
{
    const bool enabled = option->state & QStyle::State_Enabled;
    const QColor colour = enabled ? Theme::onSurfaceVariant() : Theme::withAlpha(Theme::outline(), 0.6);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap chevron = SymbolIcon::pixmap(symbol, size, colour, ratio);
    const QPointF at(rect.center().x() - size / 2.0 + 0.5, rect.center().y() - size / 2.0 + 0.5);
    painter->drawPixmap(at, chevron);
}

} // namespace

KitStyle::KitStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QStringLiteral("kitStyle"));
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
            drawChevron(painter, arrow, QStringLiteral("chevron.down"), option);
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
                drawChevron(painter, up, QStringLiteral("chevron.up"), &upOption, 8);
                drawChevron(painter, down, QStringLiteral("chevron.down"), &downOption, 8);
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
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

QRect KitStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    const QRect rect = QProxyStyle::subElementRect(element, option, widget);
    // The text of a framed field keeps clear of its rounded corners.
    if (element == SE_LineEditContents) {
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option); frame && frame->lineWidth > 0)
            return rect.adjusted(fieldRadius / 2, 0, -fieldRadius / 2, 0);
    }
    return rect;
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
