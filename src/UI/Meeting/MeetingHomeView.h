#pragma once
#include <QPointer>
#include <QScrollArea>

#include <functional>

class HistoryEntryButton;
class InlineStartCard;
class MeetingCoordinator;
class MeetingStartModel;

// The meeting page while no meeting is on: the title, the start card and the way into the history.
class MeetingHomeView final : public QScrollArea {
    Q_OBJECT
public:
    MeetingHomeView(MeetingCoordinator *coordinator, MeetingStartModel *startModel, std::function<void()> onOpenHistory,
                    QWidget *parent = nullptr);

    InlineStartCard *startCard() const { return m_card; }
    HistoryEntryButton *historyEntry() const { return m_history; }

private:
    void refreshCount();

    QPointer<MeetingCoordinator> m_coordinator;
    InlineStartCard *m_card;
    HistoryEntryButton *m_history;
};
