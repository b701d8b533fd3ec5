/*
 * The AI call page. On the left is a fixed-width task list: a header with the count and the
 * new-conversation button, then either the empty state or two `LazyColumn` sections of `TaskCard`
 * rows. On the right is a chat pane made by a replaceable factory, and the page keeps at most one
 * detail window. The store's `tasksChanged` schedules a zero-interval single-shot refresh. It
 * rebuilds the listed tasks, their row keys and the listing moment, updates built cards in place,
 * then updates the open detail. Cards are built on demand by `buildCard` and estimated by
 * `estimateCardHeight`, both from `m_listed`. Opening a task makes a fresh model and window; the
 * model's `closeRequested` reaches `closeDetail`, which dismisses both.
 */
#include "UI/Main/Pages/AIOutboundPage.h"

#include "App/AppState.h"
#include "Core/OutboundTaskStore.h"
#include "UI/Common/ArrowKeys.h"
#include "UI/Common/ElidedLabel.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/LazyColumn.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Common/TopAppBar.h"
#include "UI/Main/Pages/AIOutbound/TaskCard.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailFullScreen.h"
#include "UI/Main/Pages/Chat/OutboundChatPanel.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailModel.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailWindow.h"
#include "UI/Main/Pages/AIOutbound/TaskListModel.h"
#include "Utilities/L10n.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The list pane's fixed width; the chat pane takes the rest.
constexpr int kListWidth = 360;
constexpr int kSpacing = 8;

QWidget *verticalDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::withAlpha(Theme::outlineVariant(), 0.6));
    line->setPalette(palette);
    return line;
}

QLabel *sectionLabel(QWidget *parent)
{
    QFont font = Theme::labelSm();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    QLabel *label = Theme::label(QString(), font, Theme::outline(), parent);
    label->setContentsMargins(4, 8, 4, 0);
    return label;
}

void fill(QWidget *widget, const QColor &colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

} // namespace

AIOutboundPage::ChatFactory AIOutboundPage::defaultChatFactory()
{
    // The default factory gives the chat panel the page's store and app state.
    return [](OutboundTaskStore &store, AppState &appState, QWidget *parent) -> QWidget * {
        return new OutboundChatPanel(store, appState, parent);
    };
}

// This constructor ignores the `SessionController` and uses the default environment.
AIOutboundPage::AIOutboundPage(AppState &appState, SessionController &, QWidget *parent)
    : AIOutboundPage(appState, Environment{}, parent)
{
}

AIOutboundPage::AIOutboundPage(AppState &appState, Environment environment, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_store(environment.store ? *environment.store : *appState.outboundTasks())
    , m_now(environment.now ? environment.now : std::function<ReferenceDate()>(&ReferenceDate::now))
    , m_makeChat(environment.makeChat ? environment.makeChat : defaultChatFactory())
    , m_chatSessionId(QUuid::createUuid())
{
    setObjectName(QStringLiteral("AIOutboundPage"));
    fill(this, Theme::background());
    // A zero interval on a single shot fires once, when control next returns to the event loop.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &AIOutboundPage::refresh);
    // Built before connecting and refreshing, since `refresh` writes into these widgets.
    buildLayout();
    connect(&m_store, &OutboundTaskStore::tasksChanged, this, &AIOutboundPage::scheduleRefresh);
    // The first fill runs at once rather than waiting for the timer.
    refresh();
}

AIOutboundPage::~AIOutboundPage()
{
    // The detail window is a child of this page; its model must outlive it.
    delete m_detailWindow.data();
}

TaskDetailWindow *AIOutboundPage::detailWindow() const
{
    return m_detailWindow.data();
}

TaskDetailModel *AIOutboundPage::detailModel() const
{
    return m_detailModel.data();
}

QWidget *AIOutboundPage::chatPane() const
{
    return m_chat.data();
}

ReferenceDate AIOutboundPage::now() const
{
    return m_now();
}

void AIOutboundPage::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new TopAppBar(L("AI 通话"), false, this);
    column->addWidget(m_topBar);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildListPane());
    row->addWidget(verticalDivider(this));
    m_chatHost = new QWidget(this);
    m_chatHost->setObjectName(QStringLiteral("chatPane"));
    auto *chatLayout = new QVBoxLayout(m_chatHost);
    chatLayout->setContentsMargins(16, 16, 16, 16);
    // A stretch factor of 1 lets the chat host take all the width the list pane leaves.
    row->addWidget(m_chatHost, 1);
    column->addLayout(row, 1);
    // Needs the chat host's layout made just above.
    buildChat();
}

QWidget *AIOutboundPage::buildListPane()
{
    auto *pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("taskListPane"));
    pane->setFixedWidth(kListWidth);
    fill(pane, Theme::surfaceContainerLow());
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(pane);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 10, 16, 10);
    headerRow->setSpacing(8);
    // The title gives way first (cut at its end) in a language whose words run long: the count and
    // "新建会话" keep the room they need.
    auto *title = new ElidedLabel(Theme::font(13, QFont::DemiBold), Theme::onSurface(), header);
    title->setText(L("任务"));
    headerRow->addWidget(title);
    m_count = Theme::label(QString(), Theme::font(11), Theme::outline(), header);
    m_count->setObjectName(QStringLiteral("taskCount"));
    headerRow->addWidget(m_count);
    headerRow->addStretch(1);
    m_newConversation = new KitButton(KitButton::Style::filled, L("新建会话"), header);
    m_newConversation->setObjectName(QStringLiteral("newConversation"));
    m_newConversation->setTint(Theme::withAlpha(Theme::primary(), 0.12));
    m_newConversation->setTextColor(Theme::primary());
    m_newConversation->setFont(Theme::font(11, QFont::DemiBold));
    m_newConversation->setSymbol(QStringLiteral("plus.circle.fill"), 11);
    m_newConversation->setSymbolGap(4);
    m_newConversation->setPadding(QMargins(8, 4, 8, 4));
    m_newConversation->setCornerRadius(-1);
    m_newConversation->setToolTip(L("清空当前对话，开始新的电话任务规划"));
    connect(m_newConversation, &QAbstractButton::clicked, this, &AIOutboundPage::startNewConversation);
    headerRow->addWidget(m_newConversation);
    column->addWidget(header);
    auto *line = new QFrame(pane);
    line->setFixedHeight(1);
    fill(line, Theme::withAlpha(Theme::outlineVariant(), 0.3));
    column->addWidget(line);

    m_listStack = new QStackedWidget(pane);
    column->addWidget(m_listStack, 1);

    m_empty = new QWidget(m_listStack);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(16, 0, 16, 0);
    emptyColumn->setSpacing(12);
    emptyColumn->addStretch(1);
    auto *symbol = new QLabel(m_empty);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(SymbolIcon::pixmap(QStringLiteral("phone.arrow.up.right.fill"), 28,
                                         Theme::withAlpha(Theme::outline(), 0.5), devicePixelRatioF()));
    emptyColumn->addWidget(symbol);
    // Literals of the platform's own translation, not keys of the string tables.
    QLabel *first = Theme::label(tr("打电话这种小事\n就交给你的 AI 助理吧"), Theme::font(14, QFont::DemiBold),
                                 Theme::onSurfaceVariant(), m_empty, true);
    first->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(first);
    QLabel *second = Theme::label(tr("你的时间可以更有意义。"), Theme::bodySm(), Theme::outline(), m_empty, true);
    second->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(second);
    emptyColumn->addStretch(1);
    m_listStack->addWidget(m_empty);

    m_scroll = new QScrollArea(m_listStack);
    m_scroll->setObjectName(QStringLiteral("taskListScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The task cards are the Tab stops; the area itself would be a stop that says nothing.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The two sections, each a label over a lazy column of cards, in one scrolling column.
    auto *sections = new QWidget;
    fill(sections, Theme::surfaceContainerLow());
    auto *list = new QVBoxLayout(sections);
    list->setContentsMargins(12, 12, 12, 12);
    list->setSpacing(kSpacing);
    m_activeLabel = sectionLabel(sections);
    m_activeLabel->setObjectName(QStringLiteral("activeSection"));
    m_activeColumn = buildSection(sections);
    m_activeColumn->setObjectName(QStringLiteral("activeCards"));
    m_historyLabel = sectionLabel(sections);
    m_historyLabel->setObjectName(QStringLiteral("historySection"));
    m_historyColumn = buildSection(sections);
    m_historyColumn->setObjectName(QStringLiteral("historyCards"));
    // The order is fixed: the active label and cards, then the history label and cards.
    for (QWidget *part : {static_cast<QWidget *>(m_activeLabel), static_cast<QWidget *>(m_activeColumn),
                          static_cast<QWidget *>(m_historyLabel), static_cast<QWidget *>(m_historyColumn)})
        list->addWidget(part);
    list->addStretch(1);
    m_scroll->setWidget(sections);
    m_listStack->addWidget(m_scroll);
    return pane;
}

void AIOutboundPage::buildChat()
{
    // The old pane leaves the layout and is hidden at once, but deleted later so any call running
    // in it can return.
    if (m_chat) {
        m_chatHost->layout()->removeWidget(m_chat);
        m_chat->hide();
        m_chat->deleteLater();
    }
    m_chat = m_makeChat(m_store, m_appState, m_chatHost);
    m_chatHost->layout()->addWidget(m_chat);
    m_chat->show();
}

void AIOutboundPage::startNewConversation()
{
    // A new session id, then a fresh pane from the factory replaces the old one.
    m_chatSessionId = QUuid::createUuid();
    buildChat();
}

LazyColumn *AIOutboundPage::buildSection(QWidget *host)
{
    auto *column = new LazyColumn(host);
    column->setSpacing(kSpacing);
    column->setRowBuilder([this](const QUuid &rowKey, QWidget *parent) { return buildCard(rowKey, parent); });
    // Counted once per width for the cards not built yet; a built card is measured.
    column->setRowMeasurer([this](const QUuid &rowKey, int width) { return estimateCardHeight(rowKey, width); });
    // Each layout pass can build or drop cards, so the arrow-key members follow `builtRows`.
    connect(column, &LazyColumn::laidOut, this, &AIOutboundPage::updateCardKeys);
    return column;
}

void AIOutboundPage::updateCardKeys()
{
    // The active column's `laidOut` can fire before the history column exists, while the page is
    // still being built.
    if (!m_activeColumn || !m_historyColumn)
        return;
    // Up and Down move between the cards built near the view, the active ones first; a move
    // scrolls its card into view, which builds the next ones. Tab follows the same order.
    if (!m_cardKeys)
        m_cardKeys = new ArrowKeys(ArrowKeys::Kind::rows, this);
    m_cardKeys->setMembers(m_activeColumn->builtRows() + m_historyColumn->builtRows());
}

QWidget *AIOutboundPage::buildCard(const QUuid &rowKey, QWidget *parent)
{
    const auto listed = m_listed.constFind(rowKey);
    // A row key not listed in the last refresh gets no card.
    if (listed == m_listed.cend())
        return nullptr;
    // A card built later than the last refresh dates its task as of that refresh, like the cards
    // built with it.
    auto *card = new TaskCard(*listed, m_listedAt, parent);
    // The click opens by task id, not row key, since the row key changes with the status.
    const QUuid id = listed->id;
    connect(card, &QAbstractButton::clicked, this, [this, id] { openDetail(id); });
    return card;
}

int AIOutboundPage::estimateCardHeight(const QUuid &rowKey, int width) const
{
    // The lines the title would take and the rows the card would have. Every card not built yet
    // is counted at every new width, so what costs (shaping the title, the font metrics) is
    // worked out once per title; a width then costs a division.
    if (!m_cardMetrics) {
        const QFontMetricsF title(Theme::font(14, QFont::DemiBold));
        const QFontMetricsF meta(Theme::font(11));
        m_cardMetrics = CardMetrics{title, title.height(), std::ceil(meta.height())};
    }
    const auto listed = m_listed.constFind(rowKey);
    // Fixed allowances come off the width, leaving at least 40. Example: width 336 leaves 228 for
    // the title.
    const qreal titleWidth = std::max(40, width - 4 - 2 * 16 - 8 - 64);
    int lines = 1;
    bool language = false;
    if (listed != m_listed.cend()) {
        auto advance = m_titleAdvance.constFind(listed->title);
        if (advance == m_titleAdvance.cend())
            advance = m_titleAdvance.insert(listed->title, m_cardMetrics->title.horizontalAdvance(listed->title));
        // A title 500 wide at 228 takes ceil(2.19) = 3 lines, the cap. One 100 wide takes 1.
        lines = std::clamp(int(std::ceil(*advance / titleWidth)), 1, 3);
        language = listed->plan && listed->plan->language;
    }
    // A plan language adds a third row under the title.
    const int metaRows = language ? 3 : 2;
    return int(2 * 16 + std::ceil(lines * m_cardMetrics->titleHeight) + metaRows * (m_cardMetrics->metaHeight + 8));
}

QList<TaskCard *> AIOutboundPage::cards() const
{
    QList<TaskCard *> result;
    for (LazyColumn *column : {m_activeColumn, m_historyColumn}) {
        for (QWidget *row : column->builtRows()) {
            if (auto *card = qobject_cast<TaskCard *>(row))
                result << card;
        }
    }
    return result;
}

LazyColumn *AIOutboundPage::columnOf(const QUuid &taskId, QUuid *rowKey) const
{
    // Returns null for a task the last refresh did not list. The row key is written only when the
    // caller asks for it.
    const auto key = m_rowKeyOfTask.constFind(taskId);
    if (key == m_rowKeyOfTask.cend())
        return nullptr;
    if (rowKey)
        *rowKey = *key;
    for (LazyColumn *column : {m_activeColumn, m_historyColumn}) {
        if (column->indexOf(*key) >= 0)
            return column;
    }
    return nullptr;
}

TaskCard *AIOutboundPage::card(const QUuid &taskId) const
{
    QUuid rowKey;
    LazyColumn *column = columnOf(taskId, &rowKey);
    return column ? qobject_cast<TaskCard *>(column->rowWidget(rowKey)) : nullptr;
}

bool AIOutboundPage::scrollToTask(const QUuid &taskId)
{
    QUuid rowKey;
    LazyColumn *column = columnOf(taskId, &rowKey);
    // Fails when the task is unlisted or the empty state is showing.
    if (!column || m_listStack->currentWidget() != m_scroll)
        return false;
    // Activating first makes row positions current before `rowRect` is read.
    m_scroll->widget()->layout()->activate();
    const QRect rect = column->rowRect(rowKey);
    const QPoint top = column->mapTo(m_scroll->widget(), rect.topLeft());
    // Centres on the row's middle with half its height plus 12 of margin, so the whole row and 12
    // more show.
    m_scroll->ensureVisible(top.x(), top.y() + rect.height() / 2, 0, rect.height() / 2 + 12);
    // Builds the cards now in view at once, so the card being scrolled to exists right after the
    // call.
    column->layoutNow();
    return true;
}

void AIOutboundPage::scheduleRefresh()
{
    // A burst of store changes (an event frame updates several fields, a sweep several tasks)
    // makes one redraw.
    if (!m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void AIOutboundPage::refreshNow()
{
    // Stops any pending timer, so this refresh is not followed by a second one.
    m_refreshTimer.stop();
    refresh();
}

void AIOutboundPage::refresh()
{
    // The list is refreshed before the detail, so both read the same store state.
    refreshList();
    refreshDetail();
}

void AIOutboundPage::refreshList()
{
    const QList<OutboundTask> &tasks = m_store.tasks();
    const ReferenceDate moment = now();
    m_topBar->setShowLiveDot(TaskListModel::showsLiveDot(tasks));
    const std::optional<QString> count = TaskListModel::countText(tasks);
    m_count->setText(count.value_or(QString()));
    m_count->setVisible(count.has_value());
    // With no tasks, the empty state replaces the scroll area.
    m_listStack->setCurrentWidget(tasks.isEmpty() ? m_empty : static_cast<QWidget *>(m_scroll));

    const QList<OutboundTask> active = TaskListModel::activeTasks(tasks);
    const QList<OutboundTask> history = TaskListModel::historyTasks(tasks);
    m_activeLabel->setText(L("进行中").toUpper());
    m_historyLabel->setText(L("历史").toUpper());

    // Cards are keyed by id, status and connection: a card whose key stays is updated in place (its
    // timing text advances with every change of the store), a new key builds a new card.
    m_listed.clear();
    m_rowKeyOfTask.clear();
    // Cards built later date their tasks from this moment.
    m_listedAt = moment;
    const auto keysOf = [this](const QList<OutboundTask> &section) {
        QList<QUuid> keys;
        keys.reserve(section.size());
        for (const OutboundTask &task : section) {
            const QUuid key = TaskListModel::rowKey(task);
            m_listed.insert(key, task);
            m_rowKeyOfTask.insert(task.id, key);
            keys << key;
        }
        return keys;
    };
    // Titles counted for cards that are gone stay until the table is well past the list.
    if (m_titleAdvance.size() > 2 * (active.size() + history.size()) + 64)
        m_titleAdvance.clear();
    const QList<QUuid> activeKeys = keysOf(active);
    const QList<QUuid> historyKeys = keysOf(history);
    for (LazyColumn *column : {m_activeColumn, m_historyColumn}) {
        for (QWidget *row : column->builtRows()) {
            auto *card = qobject_cast<TaskCard *>(row);
            if (!card)
                continue;
            // A task no longer listed gives a null key, which finds nothing and leaves its card as
            // it is.
            const QUuid key = m_rowKeyOfTask.value(card->taskId());
            const auto listed = m_listed.constFind(key);
            // Only cards whose key still matches are updated in place. The column is told only
            // when `setTask` reports a change.
            if (listed != m_listed.cend() && TaskListModel::cardKey(*listed) == card->key() && card->setTask(*listed, moment))
                column->rowChanged(key);
        }
    }
    // Keys that changed no longer name their old cards, so the columns build new ones for them.
    m_activeColumn->setKeys(activeKeys);
    m_historyColumn->setKeys(historyKeys);
    m_activeLabel->setVisible(!active.isEmpty());
    m_activeColumn->setVisible(!active.isEmpty());
    m_historyLabel->setVisible(!history.isEmpty());
    m_historyColumn->setVisible(!history.isEmpty());
    // Run after `setKeys`, so the arrow-key order matches the cards built now.
    updateCardKeys();
}

void AIOutboundPage::openDetail(const QUuid &taskId)
{
    // One detail at a time: the previous window is dismissed and its model deleted later.
    if (m_detailWindow)
        m_detailWindow->dismiss();
    if (m_detailModel)
        m_detailModel->deleteLater();
    m_detailTaskId = taskId;
    // A new model per opening: the transcript mode and the phone field start afresh.
    m_detailModel = new TaskDetailModel(m_store, taskId, this);
    connect(m_detailModel, &TaskDetailModel::closeRequested, this, &AIOutboundPage::closeDetail);
    m_detailWindow = new TaskDetailWindow(*m_detailModel, this);
    // Filled before `present`, so the window shows the task on its first paint.
    refreshDetail();
    m_detailWindow->present();
}

void AIOutboundPage::closeDetail(const QUuid &taskId)
{
    // A close for any other task, for example from a model being replaced, is ignored.
    if (!m_detailTaskId || *m_detailTaskId != taskId)
        return;
    m_detailTaskId.reset();
    if (m_detailWindow)
        m_detailWindow->dismiss();
    // Cleared at once, so `refreshDetail` and a second close see no window.
    m_detailWindow.clear();
    // The close may come from the model's own signal: it goes once that has returned.
    if (m_detailModel)
        m_detailModel->deleteLater();
    m_detailModel.clear();
}

void AIOutboundPage::refreshDetail()
{
    // Nothing is open, so there is nothing to update.
    if (!m_detailTaskId || !m_detailWindow)
        return;
    // Each refresh passes the store's current view of the task and the page's clock.
    m_detailWindow->detail()->setTask(m_store.task(*m_detailTaskId), now());
}
