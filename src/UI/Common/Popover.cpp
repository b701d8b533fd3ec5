#include "UI/Common/Popover.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/Theme.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// To assistive technology a popover is a dialog named by its content (the profile popover by its
// person), announced when the focus enters it.
class PopoverInterface final : public QAccessibleWidget {
public:
    explicit PopoverInterface(Popover *popover) : QAccessibleWidget(popover, QAccessible::Dialog) {}

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        const QWidget *content = static_cast<const Popover *>(widget())->content();
        if (t == QAccessible::Name && text.isEmpty() && content)
            text = content->accessibleName();
        return text;
    }
};

QAccessibleInterface *popoverFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("Popover"))
        if (auto *popover = qobject_cast<Popover *>(object))
            return new PopoverInterface(popover);
    return nullptr;
}

} // namespace

Popover::Popover(QWidget *anchor, QWidget *content, std::function<void()> onHidden)
    : QWidget(anchor ? anchor->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint)
    , m_anchor(anchor)
    , m_content(content)
    , m_onHidden(std::move(onHidden))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(popoverFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("popover"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Takes the focus when it opens; not a stop of the Tab cycle itself.
    setFocusPolicy(Qt::ClickFocus);
    Theme::pinLightPalette(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(content);
}

Popover *Popover::open(QWidget *anchor, QWidget *content, std::function<void()> onHidden)
{
    auto *popover = new Popover(anchor, content, std::move(onHidden));
    popover->adjustSize();
    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QScreen *screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 4096, 4096);
    popover->move(placement(anchorRect, popover->size(), available));
    popover->show();
    // The keyboard goes with the popover (Tab moves among its controls, Escape closes it): the
    // focus starts on its first control, so a screen reader says the popover and that control.
    if (const QList<QWidget *> stops = ButtonKeys::tabStops(popover); !stops.isEmpty())
        stops.first()->setFocus(Qt::PopupFocusReason);
    else
        popover->setFocus(Qt::PopupFocusReason);
    return popover;
}

QPoint Popover::placement(const QRect &anchor, QSize size, const QRect &available)
{
    int y = anchor.bottom() + 1 + gap;
    if (y + size.height() > available.bottom() + 1) {
        const int above = anchor.top() - gap - size.height();
        y = above >= available.top() ? above : std::max(available.top(), available.bottom() + 1 - size.height());
    }
    int x = anchor.left();
    x = std::min(x, available.right() + 1 - size.width());
    x = std::max(x, available.left());
    return QPoint(x, y);
}

void Popover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!m_reported) {
        m_reported = true;
        deleteLater();
        if (m_onHidden) {
            const std::function<void()> report = std::move(m_onHidden);
            report();
        }
    }
}

void Popover::paintEvent(QPaintEvent *)
{
    // Without a compositor a top-level window cannot be see-through: a plain card with a hairline.
    QPainter painter(this);
    painter.fillRect(rect(), Theme::surfaceContainerLowest());
    painter.setPen(Theme::outlineVariant());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
