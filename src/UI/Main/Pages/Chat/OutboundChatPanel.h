#pragma once
#include "UI/Main/Pages/Chat/OutboundChatPanelModel.h"
#include "Utilities/TimerSource.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <memory>

class AppState;
class ChatBubble;
class ChatComposer;
class InlineTaskCard;
class OutboundTaskStore;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;
class TaskCreatedRow;
class TypingIndicator;

// The planning pane of the AI call page: the conversation with the planner in a rounded card,
// a typing row while a reply is awaited, and the composer at the bottom. The panel owns its
// conversation (the model); a new conversation is a new panel. Rows are keyed by the chat item's
// id: a replaced item updates its row in place, so a card keeps its widgets and what the user
// typed into them. The list scrolls to the newest row whenever the number of rows changes.
class OutboundChatPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollMilliseconds = 200;

    OutboundChatPanel(OutboundTaskStore &store, AppState &appState, QWidget *parent = nullptr);
    // Tests put the model's pause and the typing dots on virtual clocks.
    OutboundChatPanel(OutboundTaskStore &store, AppState &appState, OutboundChatPanelModel::Environment environment,
                      std::shared_ptr<TimerSource> viewTimers, QWidget *parent = nullptr);
    ~OutboundChatPanel() override;

    OutboundChatPanelModel *model() const { return m_model; }

    QScrollArea *messageList() const { return m_scroll; }
    ChatComposer *composer() const { return m_composer; }
    // The row widget shown for an item (the bubble, card or task row itself), or null.
    QWidget *rowView(const QUuid &itemId) const;
    // The rows in list order, the typing row not included.
    QList<QWidget *> rowViews() const;
    TypingIndicator *typingIndicator() const { return m_typing; }
    // Whether an auto-scroll is under way.
    bool isScrolling() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row {
        QWidget *container = nullptr; // what the list's layout holds
        QWidget *view = nullptr;      // the bubble, card or task row
    };

    void build();
    void scheduleSync();
    void sync();
    Row makeRow(const ChatItem &item);
    void updateRow(const Row &row, const ChatItem &item);
    void removeWidget(QWidget *widget);
    void showTyping(bool shown);
    void scrollToLastRow();
    void fitListContent();
    int scrollTarget() const;

    QPointer<OutboundChatPanelModel> m_model;
    std::shared_ptr<TimerSource> m_viewTimers;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_listContent = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    ChatComposer *m_composer = nullptr;
    QWidget *m_frameOverlay = nullptr;
    QHash<QUuid, Row> m_rows;
    QList<QUuid> m_order;
    QWidget *m_typingRow = nullptr;
    TypingIndicator *m_typing = nullptr;
    qsizetype m_shownCount = 0;
    bool m_syncScheduled = false;
    QUuid m_scrollTargetId;
    QPointer<QVariantAnimation> m_scrollAnimation;
};
