#include "UI/Main/Pages/Chat/OutboundChatPanel.h"

#include "UI/Common/HairLine.h"
#include "UI/Common/Overlay.h"
#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/Pages/Chat/ChatBubble.h"
#include "UI/Main/Pages/Chat/ChatComposer.h"
#include "UI/Main/Pages/Chat/InlineTaskCard.h"
#include "UI/Main/Pages/Chat/TaskCreatedRow.h"
#include "UI/Main/Pages/Chat/TypingIndicator.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kCornerRadius = 16;
constexpr int kRowSideMargin = 16;

// The panel's border, drawn over its children so that the list and the composer stay inside it.
class FrameOverlay final : public QWidget {
public:
    explicit FrameOverlay(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        Overlay::markCovering(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::withAlpha(Theme::outlineVariant(), 0.4), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    }
};

// A row holding one view no wider than its maximum, centred, at the height the view needs for the
// width it gets. (A layout would ask the view's height for the row's whole width, and so cut a
// narrower view short.)
class CentredRow final : public QWidget {
public:
    CentredRow(QWidget *view, QWidget *parent) : QWidget(parent), m_view(view)
    {
        view->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return viewHeight(viewWidth(width)); }
    QSize sizeHint() const override
    {
        const int width = m_view->maximumWidth() < QWIDGETSIZE_MAX ? m_view->maximumWidth() : m_view->sizeHint().width();
        return {width + 2 * kRowSideMargin, viewHeight(width)};
    }
    QSize minimumSizeHint() const override { return {2 * kRowSideMargin + 200, 0}; }

protected:
    bool event(QEvent *event) override
    {
        // The view's size hint changed: the list lays out again, and the view is placed anew.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    int viewWidth(int rowWidth) const { return qBound(0, rowWidth - 2 * kRowSideMargin, m_view->maximumWidth()); }
    int viewHeight(int width) const
    {
        const int height = m_view->hasHeightForWidth() ? m_view->heightForWidth(width) : m_view->sizeHint().height();
        return qMax(height, m_view->minimumSizeHint().height());
    }
    void place()
    {
        const int width = viewWidth(this->width());
        m_view->setGeometry((this->width() - width) / 2, 0, width, height());
    }

    QWidget *m_view;
};

QWidget *paddedRow(QWidget *view, QWidget *parent, Qt::Alignment alignment)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowSideMargin, 0, kRowSideMargin, 0);
    layout->setSpacing(0);
    view->setParent(row);
    layout->addWidget(view, 0, alignment);
    return row;
}

} // namespace

OutboundChatPanel::OutboundChatPanel(OutboundTaskStore &store, AppState &appState, QWidget *parent)
    : OutboundChatPanel(store, appState, OutboundChatPanelModel::Environment{}, TimerSource::qt(), parent)
{
}

OutboundChatPanel::OutboundChatPanel(OutboundTaskStore &store, AppState &appState,
                                     OutboundChatPanelModel::Environment environment,
                                     std::shared_ptr<TimerSource> viewTimers, QWidget *parent)
    : QWidget(parent)
    , m_model(new OutboundChatPanelModel(store, appState, std::move(environment), this))
    , m_viewTimers(viewTimers ? std::move(viewTimers) : TimerSource::qt())
{
    setObjectName(QStringLiteral("OutboundChatPanel"));
    build();
    connect(m_model, &OutboundChatPanelModel::itemAppended, this, &OutboundChatPanel::scheduleSync);
    connect(m_model, &OutboundChatPanelModel::itemReplaced, this, &OutboundChatPanel::scheduleSync);
    connect(m_model, &OutboundChatPanelModel::isAITypingChanged, this, &OutboundChatPanel::scheduleSync);
    connect(m_model, &OutboundChatPanelModel::canSendChanged, this,
            [this] { m_composer->setCanSend(m_model && m_model->canSend()); });
    connect(m_model, &OutboundChatPanelModel::draftChanged, this, [this] {
        if (m_model)
            m_composer->setText(m_model->draft());
    });
    connect(m_composer, &ChatComposer::textEdited, this, [this](const QString &text) {
        if (m_model)
            m_model->setDraft(text);
    });
    // Return sends whatever the draft holds, even while a reply is pending; the model ignores a
    // blank draft.
    connect(m_composer, &ChatComposer::submitted, this, [this] {
        if (m_model)
            m_model->sendMessage();
    });
    connect(m_composer, &ChatComposer::sendClicked, this, [this] {
        if (m_model && m_model->canSend())
            m_model->sendMessage();
    });
    m_composer->setText(m_model->draft());
    m_composer->setCanSend(m_model->canSend());
    // The rows the conversation starts with are there at once and scroll nowhere.
    sync();
}

OutboundChatPanel::~OutboundChatPanel()
{
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    // The conversation goes first, while the rows it could still signal are whole.
    if (m_model) {
        m_model->disconnect(this);
        delete m_model.data();
    }
}

void OutboundChatPanel::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The cards' controls and the composer are the Tab stops; the area itself would be a stop
    // that says nothing.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The list sizes its content itself, by height for width: wrapped bubbles and card rows grow
    // taller as the list gets narrower.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_listContent = new QWidget(m_scroll->viewport());
    m_listContent->setObjectName(QStringLiteral("chatMessageList"));
    m_listLayout = new QVBoxLayout(m_listContent);
    m_listLayout->setContentsMargins(0, 16, 0, 16);
    m_listLayout->setSpacing(12);
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_listContent);
    // The scroll area makes its content opaque; the panel's own white shows through instead.
    m_listContent->setAutoFillBackground(false);
    m_listContent->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll, 1);

    column->addWidget(new HairLine(0, this));

    m_composer = new ChatComposer(this);
    column->addWidget(m_composer);

    m_frameOverlay = new FrameOverlay(this);
    m_frameOverlay->raise();

    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int) {
        // The newest row may still be growing into place while the scroll runs: follow it.
        if (m_scrollAnimation && m_scrollAnimation->state() == QAbstractAnimation::Running)
            m_scrollAnimation->setEndValue(scrollTarget());
    });
}

QWidget *OutboundChatPanel::rowView(const QUuid &itemId) const
{
    const auto it = m_rows.constFind(itemId);
    return it == m_rows.constEnd() ? nullptr : it->view;
}

QList<QWidget *> OutboundChatPanel::rowViews() const
{
    QList<QWidget *> views;
    for (const QUuid &id : m_order)
        views.append(m_rows.value(id).view);
    return views;
}

bool OutboundChatPanel::isScrolling() const
{
    return m_scrollAnimation && m_scrollAnimation->state() == QAbstractAnimation::Running;
}

void OutboundChatPanel::scheduleSync()
{
    // A reply brings several changes at once (rows, the typing flag): the list follows them in
    // one pass, after they are all made.
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    QTimer::singleShot(0, this, &OutboundChatPanel::sync);
}

void OutboundChatPanel::sync()
{
    m_syncScheduled = false;
    if (!m_model)
        return;
    const QList<ChatItem> &items = m_model->items();

    QList<QUuid> order;
    order.reserve(items.size());
    for (const ChatItem &item : items)
        order.append(chatItemId(item));

    // Rows of items that are gone (the model only appends today, but the list must not depend on it).
    for (const QUuid &id : std::as_const(m_order)) {
        if (!order.contains(id))
            removeWidget(m_rows.take(id).container);
    }

    for (qsizetype i = 0; i < items.size(); ++i) {
        const QUuid &id = order.at(i);
        auto it = m_rows.find(id);
        if (it == m_rows.end()) {
            it = m_rows.insert(id, makeRow(items.at(i)));
        } else {
            updateRow(*it, items.at(i));
        }
        if (m_listLayout->indexOf(it->container) != int(i)) {
            m_listLayout->removeWidget(it->container);
            m_listLayout->insertWidget(int(i), it->container);
        }
    }
    m_order = order;

    showTyping(m_model->isAITyping());

    const qsizetype count = items.size();
    const bool countChanged = count != m_shownCount;
    m_shownCount = count;
    if (countChanged && count > 0) {
        m_scrollTargetId = order.last();
        // Once the layout has placed the new row.
        QTimer::singleShot(0, this, &OutboundChatPanel::scrollToLastRow);
    }
}

OutboundChatPanel::Row OutboundChatPanel::makeRow(const ChatItem &item)
{
    Row row;
    if (const auto *message = std::get_if<MessageItem>(&item)) {
        auto *bubble = new ChatBubble(*message, m_listContent);
        row.container = bubble;
        row.view = bubble;
    } else if (const auto *plan = std::get_if<PlanItem>(&item)) {
        const QPointer<OutboundChatPanelModel> model = m_model;
        const QUuid id = plan->id;
        InlineTaskCard::Callbacks callbacks;
        callbacks.onPlanEdit = [model, id](const OutboundPlan &edited) {
            if (model)
                model->updatePlan(id, edited);
        };
        callbacks.onPhoneEdit = [model, id](const QString &phone) {
            if (model)
                model->updatePhone(id, phone);
        };
        callbacks.onUserPhoneEdit = [model, id](const QString &phone) {
            if (model)
                model->updateUserPhone(id, phone);
        };
        callbacks.onScheduleEdit = [model, id](const std::optional<ReferenceDate> &at) {
            if (model)
                model->updateSchedule(id, at);
        };
        // The confirmation runs on its own; the button's click returns at once.
        callbacks.onConfirm = [model, id] {
            if (model)
                model->requestConfirm(id);
        };
        auto *card = new InlineTaskCard(*plan, std::move(callbacks));
        row.view = card;
        row.container = new CentredRow(card, m_listContent);
    } else if (const auto *task = std::get_if<TaskCreatedItem>(&item)) {
        auto *taskRow = new TaskCreatedRow(*task);
        row.view = taskRow;
        row.container = paddedRow(taskRow, m_listContent, {});
    }
    return row;
}

void OutboundChatPanel::updateRow(const Row &row, const ChatItem &item)
{
    if (const auto *message = std::get_if<MessageItem>(&item)) {
        if (auto *bubble = qobject_cast<ChatBubble *>(row.view))
            bubble->setMessage(*message);
    } else if (const auto *plan = std::get_if<PlanItem>(&item)) {
        if (auto *card = qobject_cast<InlineTaskCard *>(row.view))
            card->setItem(*plan);
    } else if (const auto *task = std::get_if<TaskCreatedItem>(&item)) {
        if (auto *taskRow = qobject_cast<TaskCreatedRow *>(row.view))
            taskRow->setItem(*task);
    }
}

void OutboundChatPanel::removeWidget(QWidget *widget)
{
    if (!widget)
        return;
    m_listLayout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

void OutboundChatPanel::showTyping(bool shown)
{
    if (shown && !m_typingRow) {
        // Each showing is a new indicator, starting at the first dot.
        m_typing = new TypingIndicator(m_viewTimers);
        m_typingRow = paddedRow(m_typing, m_listContent, Qt::AlignLeft);
        m_listLayout->insertWidget(int(m_order.size()), m_typingRow);
    } else if (!shown && m_typingRow) {
        // Hiding stops its timer now; the widget itself goes later.
        removeWidget(m_typingRow);
        m_typingRow = nullptr;
        m_typing = nullptr;
    } else if (m_typingRow && m_listLayout->indexOf(m_typingRow) != int(m_order.size())) {
        m_listLayout->removeWidget(m_typingRow);
        m_listLayout->insertWidget(int(m_order.size()), m_typingRow);
    }
}

int OutboundChatPanel::scrollTarget() const
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    const Row row = m_rows.value(m_scrollTargetId);
    if (!row.container)
        return bar->maximum();
    // The bottom of the row meets the bottom of the view.
    const int bottom = row.container->geometry().bottom() + 1;
    return qBound(bar->minimum(), bottom - m_scroll->viewport()->height(), bar->maximum());
}

void OutboundChatPanel::scrollToLastRow()
{
    if (!m_rows.contains(m_scrollTargetId))
        return;
    // The list's size follows its rows through posted layout requests: let them land first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    fitListContent();
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int duration = UiAnimation::duration(kScrollMilliseconds);
    if (!m_scrollAnimation) {
        m_scrollAnimation = new QVariantAnimation(this);
        m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_scrollAnimation, &QVariantAnimation::valueChanged, bar,
                [bar](const QVariant &value) { bar->setValue(value.toInt()); });
    }
    m_scrollAnimation->stop();
    const int target = scrollTarget();
    if (duration <= 0 || bar->value() == target) {
        bar->setValue(target);
        return;
    }
    m_scrollAnimation->setDuration(duration);
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

bool OutboundChatPanel::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_listContent && event->type() == QEvent::LayoutRequest)
        || (watched == m_scroll->viewport() && event->type() == QEvent::Resize))
        fitListContent();
    return QWidget::eventFilter(watched, event);
}

void OutboundChatPanel::fitListContent()
{
    const int width = m_scroll->viewport()->width();
    const int height = m_listLayout->hasHeightForWidth() ? m_listLayout->totalHeightForWidth(width)
                                                         : m_listLayout->totalSizeHint().height();
    const QSize size(width, qMax(height, m_listLayout->totalMinimumSize().height()));
    if (m_listContent->size() != size)
        m_listContent->resize(size);
}

void OutboundChatPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, Theme::surfaceContainerLowest());
}

void OutboundChatPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Nothing inside (the list's scroll bar, the composer) reaches past the rounded corners.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
    m_frameOverlay->setGeometry(rect());
    m_frameOverlay->raise();
}
