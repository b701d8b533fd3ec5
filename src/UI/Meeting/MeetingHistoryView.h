#pragma once
#include "UI/Common/CoalescedCall.h"
#include <QHash>
#include <QPointer>
#include <QSize>
#include <QUuid>
#include <QWidget>

#include <functional>

class ArrowKeys;
class HistoryRow;
class LazyColumn;
class MeetingCoordinator;
class MeetingDocument;
class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The history sheet: the user's past meetings, newest first; a row reopens its meeting for review
// and closes the sheet. The rows sit in a lazy column (only those near the visible part are built)
// keyed by meeting, and follow the history from the event loop when it changes, so a reload while
// the sheet is open never deletes a row inside its own click.
class MeetingHistoryView final : public QWidget {
    Q_OBJECT
public:
    MeetingHistoryView(MeetingCoordinator *coordinator, std::function<void()> onClose, QWidget *parent = nullptr);

    static QSize preferredSize() { return QSize(520, 480); }

    QLabel *subtitleLabel() const { return m_subtitle; }
    QAbstractButton *closeButton() const { return m_close; }
    bool showsEmptyState() const;
    // The rows built, in list order: those near the visible part of the list.
    QList<HistoryRow *> rows() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    LazyColumn *column() const { return m_column; }
    // Scrolls the meeting's row into view (and so builds it); false for a meeting not listed.
    bool scrollToMeeting(const MeetingDocument *meeting);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void scheduleSync();
    void syncRows();
    void updateRowKeys();
    QWidget *buildRow(const QUuid &rowKey, QWidget *parent);
    int rowHeight(int width) const;
    void tap(QPointer<MeetingDocument> meeting);

    QPointer<MeetingCoordinator> m_coordinator;
    std::function<void()> m_onClose;
    QLabel *m_subtitle;
    QAbstractButton *m_close;
    QStackedLayout *m_stack;
    QWidget *m_empty;
    QScrollArea *m_scroll;
    QWidget *m_listPage = nullptr;
    LazyColumn *m_column;
    // A row key per meeting object: a reload lists new objects (new keys, new rows) even for the
    // same meetings, and a row never outlives the meeting it shows.
    QHash<const MeetingDocument *, QUuid> m_keyOfMeeting;
    QHash<QUuid, QPointer<MeetingDocument>> m_meetingOfKey;
    mutable QHash<int, int> m_rowHeights; // by width: every row has the same height
    ArrowKeys *m_rowKeys = nullptr;
    CoalescedCall m_sync{this, [this] { syncRows(); }};
};
