#pragma once
#include "Models/OutboundTask.h"
#include "Models/ReferenceDate.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class AppState;
class ArrowKeys;
class KitButton;
class LazyColumn;
class OutboundTaskStore;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SessionController;
class TaskCard;
class TaskDetailModel;
class TaskDetailWindow;
class TopAppBar;

// The AI call page: the task list (active and history sections of cards) beside the planning chat,
// under a title bar whose dot shows a call in progress. A card opens the task's detail window. The
// page owns no data: it redraws from the call task store whenever the store's list changes,
// coalescing bursts of changes into one refresh, and keeps every card whose key is unchanged.
// Each section is a lazy column: only the cards near the visible part of the list are built, so a
// long history costs what the few cards on screen cost.
class AIOutboundPage final : public QWidget {
    Q_OBJECT
public:
    // Builds the chat pane, anew for every conversation.
    using ChatFactory = std::function<QWidget *(OutboundTaskStore &store, AppState &appState, QWidget *parent)>;

    struct Environment {
        OutboundTaskStore *store = nullptr; // none: the application state's store
        std::function<ReferenceDate()> now; // none: the wall clock
        ChatFactory makeChat;               // none: defaultChatFactory()
    };

    AIOutboundPage(AppState &appState, SessionController &sessionController, QWidget *parent = nullptr);
    AIOutboundPage(AppState &appState, Environment environment, QWidget *parent = nullptr);
    ~AIOutboundPage() override;

    static ChatFactory defaultChatFactory();

    TopAppBar *topAppBar() const { return m_topBar; }
    QLabel *countLabel() const { return m_count; }
    KitButton *newConversationButton() const { return m_newConversation; }
    QWidget *emptyState() const { return m_empty; }
    QScrollArea *taskScroll() const { return m_scroll; }
    QLabel *activeSectionLabel() const { return m_activeLabel; }
    QLabel *historySectionLabel() const { return m_historyLabel; }
    // The cards built, in the order shown (active first, then history): those near the visible
    // part of the list.
    QList<TaskCard *> cards() const;
    // The task's card while it is built.
    TaskCard *card(const QUuid &taskId) const;
    // Scrolls the list so that the task's card is in view (and built); false for a task not listed.
    bool scrollToTask(const QUuid &taskId);
    QWidget *chatPane() const;
    QUuid chatSessionId() const { return m_chatSessionId; }

    std::optional<QUuid> detailTaskId() const { return m_detailTaskId; }
    TaskDetailWindow *detailWindow() const;
    TaskDetailModel *detailModel() const;

    // Opens the task's detail (a card's click).
    void openDetail(const QUuid &taskId);
    // Closes the detail, but only while it shows this task: a close that arrives late from an
    // earlier detail leaves the current one open.
    void closeDetail(const QUuid &taskId);
    // Starts a new planning conversation.
    void startNewConversation();
    // Redraws now rather than on the next turn of the event loop.
    void refreshNow();

private:
    void buildLayout();
    QWidget *buildListPane();
    void scheduleRefresh();
    void refresh();
    void refreshList();
    void updateCardKeys();
    void refreshDetail();
    LazyColumn *buildSection(QWidget *host);
    QWidget *buildCard(const QUuid &rowKey, QWidget *parent);
    int estimateCardHeight(const QUuid &rowKey, int width) const;
    LazyColumn *columnOf(const QUuid &taskId, QUuid *rowKey = nullptr) const;
    void buildChat();
    ReferenceDate now() const;

    AppState &m_appState;
    OutboundTaskStore &m_store;
    std::function<ReferenceDate()> m_now;
    ChatFactory m_makeChat;

    TopAppBar *m_topBar = nullptr;
    QLabel *m_count = nullptr;
    KitButton *m_newConversation = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QWidget *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_activeLabel = nullptr;
    QLabel *m_historyLabel = nullptr;
    LazyColumn *m_activeColumn = nullptr;
    LazyColumn *m_historyColumn = nullptr;
    // The tasks listed, by their cards' row keys, as of the last refresh.
    QHash<QUuid, OutboundTask> m_listed;
    QHash<QUuid, QUuid> m_rowKeyOfTask;
    ReferenceDate m_listedAt;
    // What counting a card without building it needs, worked out once.
    struct CardMetrics {
        QFontMetricsF title;
        qreal titleHeight = 0;
        qreal metaHeight = 0;
    };
    mutable std::optional<CardMetrics> m_cardMetrics;
    mutable QHash<QString, qreal> m_titleAdvance;
    ArrowKeys *m_cardKeys = nullptr;
    QWidget *m_chatHost = nullptr;
    QPointer<QWidget> m_chat;
    QUuid m_chatSessionId;

    std::optional<QUuid> m_detailTaskId;
    QPointer<TaskDetailModel> m_detailModel;
    QPointer<TaskDetailWindow> m_detailWindow;

    QTimer m_refreshTimer;
};
