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
class MeetingCoordinator;
class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The history sheet: the user's past meetings, newest first; a row reopens its meeting for review
// and closes the sheet. Rows are keyed by meeting and rebuilt from the event loop when the
// history changes, so a reload while the sheet is open never deletes a row inside its own click.
class MeetingHistoryView final : public QWidget {
    Q_OBJECT
public:
    MeetingHistoryView(MeetingCoordinator *coordinator, std::function<void()> onClose, QWidget *parent = nullptr);

    static QSize preferredSize() { return QSize(520, 480); }

    QLabel *subtitleLabel() const { return m_subtitle; }
    QAbstractButton *closeButton() const { return m_close; }
    bool showsEmptyState() const;
    QList<HistoryRow *> rows() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void scheduleSync();
    void syncRows();
    void tap(QPointer<class MeetingDocument> meeting);

    QPointer<MeetingCoordinator> m_coordinator;
    std::function<void()> m_onClose;
    QLabel *m_subtitle;
    QAbstractButton *m_close;
    QStackedLayout *m_stack;
    QWidget *m_empty;
    QScrollArea *m_scroll;
    QVBoxLayout *m_list;
    QList<QPointer<HistoryRow>> m_rows;
    ArrowKeys *m_rowKeys = nullptr;
    CoalescedCall m_sync{this, [this] { syncRows(); }};
};
