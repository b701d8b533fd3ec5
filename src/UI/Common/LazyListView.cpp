#include "UI/Common/LazyListView.h"

#include "UI/Common/LazyColumn.h"
#include "UI/Common/UiAnimation.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVariantAnimation>

#include <utility>

LazyListView::LazyListView(QWidget *parent)
    : QScrollArea(parent)
    , m_column(new LazyColumn)
{
    setObjectName(QStringLiteral("lazyListView"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    // A scroll of the user ends following before the column builds the rows now in view (the
    // column connects when it enters the view, after these).
    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, &LazyListView::onRangeChanged);
    connect(bar, &QScrollBar::valueChanged, this, &LazyListView::onValueChanged);
    setWidget(m_column);
    // QScrollArea turns filling back on for its widget; the list shows what is behind it.
    m_column->setAutoFillBackground(false);
    viewport()->installEventFilter(this);
    m_column->setFollowingEnd(true);
}

void LazyListView::setFollowsGrowth(bool follows)
{
    m_followsGrowth = follows;
    m_column->setFollowingEnd(m_sticksToEnd && follows);
}

void LazyListView::setSticks(bool sticks)
{
    if (m_sticksToEnd == sticks)
        return;
    m_sticksToEnd = sticks;
    m_column->setFollowingEnd(sticks && m_followsGrowth);
    Q_EMIT sticksToEndChanged(sticks);
}

void LazyListView::setValueQuietly(int value)
{
    QScopedValueRollback<bool> guard(m_scrolling, true);
    verticalScrollBar()->setValue(value);
}

void LazyListView::scrollToEnd()
{
    if (m_glide)
        m_glide->stop();
    m_column->layoutNow();
    setValueQuietly(verticalScrollBar()->maximum());
    setSticks(true);
}

bool LazyListView::isGliding() const
{
    return m_glide && m_glide->state() == QAbstractAnimation::Running;
}

void LazyListView::glideOnNextGrowth(int milliseconds)
{
    m_glideNextMilliseconds = milliseconds;
}

void LazyListView::glideToEnd(int milliseconds)
{
    QScrollBar *bar = verticalScrollBar();
    const int duration = UiAnimation::duration(milliseconds);
    if (duration <= 0 || bar->value() == bar->maximum()) {
        scrollToEnd();
        return;
    }
    if (!m_glide) {
        m_glide = new QVariantAnimation(this);
        m_glide->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_glide, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { setValueQuietly(value.toInt()); });
        connect(m_glide, &QVariantAnimation::finished, this, [this] {
            QScrollBar *scroll = verticalScrollBar();
            setSticks(scroll->value() >= scroll->maximum() - 1);
        });
    }
    m_glide->stop();
    m_glide->setDuration(duration);
    m_glide->setStartValue(bar->value());
    m_glide->setEndValue(bar->maximum());
    setSticks(true);
    m_glide->start();
}

void LazyListView::scrollToKey(const QUuid &key, bool alignBottom)
{
    m_column->layoutNow();
    const QRect rect = m_column->rowRect(key);
    if (!rect.isValid())
        return;
    if (m_glide)
        m_glide->stop();
    m_glideNextMilliseconds = 0;
    // Away from the end the list no longer follows it (else the next change of range would take
    // the list back there); at the end it follows again.
    setSticks(false);
    // The first row shows the margin above it, the last the margin below it.
    const qsizetype index = m_column->indexOf(key);
    const QMargins margins = m_column->contentsMargins();
    const int target = alignBottom ? rect.bottom() + 1 + (index == m_column->count() - 1 ? margins.bottom() : 0)
                                         - viewport()->height()
                                   : (index == 0 ? 0 : rect.top());
    setValueQuietly(target);
    // Rows near the target are built and measured now; the column keeps the target in place.
    m_column->layoutNow();
    QScrollBar *bar = verticalScrollBar();
    setSticks(bar->value() >= bar->maximum() - 1);
}

void LazyListView::onRangeChanged()
{
    QScrollBar *bar = verticalScrollBar();
    if (!m_sticksToEnd)
        return;
    if (const int glide = std::exchange(m_glideNextMilliseconds, 0); glide > 0) {
        glideToEnd(glide);
    } else if (isGliding()) {
        // More to show while gliding: keep the glide and aim at the new end.
        m_glide->setEndValue(bar->maximum());
    } else if (m_followsGrowth) {
        setValueQuietly(bar->maximum());
    }
}

void LazyListView::onValueChanged(int value)
{
    if (m_scrolling || m_column->isAdjustingScroll())
        return;
    // The user's own scroll wins over a glide still under way.
    if (m_glide)
        m_glide->stop();
    m_glideNextMilliseconds = 0;
    // The end is in view within a pixel of it.
    setSticks(value >= verticalScrollBar()->maximum() - 1);
}

void LazyListView::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Home:
        bar->setValue(bar->minimum());
        event->accept();
        return;
    case Qt::Key_End:
        bar->setValue(bar->maximum());
        event->accept();
        return;
    default:
        QScrollArea::keyPressEvent(event);
    }
}

bool LazyListView::eventFilter(QObject *watched, QEvent *event)
{
    // A viewport that grows or shrinks (a banner comes or goes) keeps the end in view.
    if (watched == viewport() && event->type() == QEvent::Resize && m_sticksToEnd && m_followsGrowth && !isGliding())
        setValueQuietly(verticalScrollBar()->maximum());
    return QScrollArea::eventFilter(watched, event);
}
