#pragma once
#include "UI/Common/CoalescedCall.h"
#include "UI/Meeting/MeetingTimelineView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QWidget>

class MeetingCoordinator;
class MeetingDocument;
class MeetingTimelineView;
class QAbstractButton;
class QLabel;

// The meeting page while a meeting has ended or a past one is open: a header card (title, start,
// done button, duration, speakers, target language), a banner when the meeting did not end by
// the user's hand, and the finished timeline. It follows the document in place, so a cloud
// meeting's detail fills it when it arrives.
class MeetingReviewView final : public QWidget {
    Q_OBJECT
public:
    explicit MeetingReviewView(MeetingCoordinator *coordinator, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QLabel *durationPill() const { return m_duration; }
    QLabel *participantsPill() const { return m_participants; }
    QLabel *targetPill() const { return m_target; }
    QAbstractButton *doneButton() const { return m_done; }
    // The stop-reason banner, while one shows.
    QWidget *stopBanner() const { return m_banner; }
    QLabel *stopBannerDetail() const { return m_bannerDetail; }
    MeetingTimelineView *timeline() const { return m_timeline; }
    QLabel *noOpenLabel() const { return m_noOpen; }

private:
    void rebuild();
    void refreshHeader();
    void refreshBanner();

    QPointer<MeetingCoordinator> m_coordinator;
    QPointer<MeetingDocument> m_meeting;
    QPointer<QWidget> m_body;
    QPointer<QLabel> m_title;
    QPointer<QLabel> m_subtitle;
    QPointer<QLabel> m_duration;
    QPointer<QLabel> m_participants;
    QPointer<QLabel> m_target;
    QPointer<QAbstractButton> m_done;
    QPointer<QWidget> m_bannerSlot;
    QPointer<QWidget> m_banner;
    QPointer<QLabel> m_bannerDetail;
    QPointer<MeetingTimelineView> m_timeline;
    QPointer<QLabel> m_noOpen;
    CoalescedCall m_rebuild{this, [this] { rebuild(); }};
};
