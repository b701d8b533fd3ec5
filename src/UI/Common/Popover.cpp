#include "UI/Common/Popover.h"

#include "UI/Common/Theme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

Popover::Popover(QWidget *anchor, QWidget *content, std::function<void()> onHidden)
    : QWidget(anchor ? anchor->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint)
    , m_anchor(anchor)
    , m_content(content)
    , m_onHidden(std::move(onHidden))
{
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
    // The keyboard goes with the popover (Tab enters its controls, Escape closes it) without
    // marking a control as focused for a pointer user.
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
