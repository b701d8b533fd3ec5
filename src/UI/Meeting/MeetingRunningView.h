#pragma once
#include "UI/Common/CoalescedCall.h"
#include "UI/Meeting/MeetingControlBar.h"
#include "UI/Meeting/MeetingTimelineView.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

class MeetingControlBar;
class MeetingCoordinator;
class MeetingTimelineView;
class QLabel;

// The meeting page while a meeting runs: the control bar, the coordinator's inline error while
// it has one, and the live timeline.
class MeetingRunningView final : public QWidget {
    Q_OBJECT
public:
    explicit MeetingRunningView(MeetingCoordinator *coordinator, QWidget *parent = nullptr);

    MeetingControlBar *controlBar() const { return m_bar; }
    MeetingTimelineView *timeline() const { return m_timeline; }
    // The inline error banner and its text, while it shows.
    QWidget *errorBanner() const { return m_banner; }
    QLabel *errorText() const { return m_bannerText; }
    QLabel *notReadyLabel() const { return m_notReady; }

private:
    void rebuild();
    void refreshBanner();

    QPointer<MeetingCoordinator> m_coordinator;
    QPointer<QWidget> m_body;
    QPointer<MeetingControlBar> m_bar;
    QPointer<QWidget> m_banner;
    QPointer<QLabel> m_bannerText;
    QPointer<MeetingTimelineView> m_timeline;
    QPointer<QLabel> m_notReady;
    CoalescedCall m_rebuild{this, [this] { rebuild(); }};
};
