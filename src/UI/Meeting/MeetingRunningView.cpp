/*
 * Builds the running-meeting page from the coordinator's current meeting. With no meeting it shows
 * a centred not-ready label; otherwise it shows the control bar, an orange inline-error banner and
 * a live timeline bound to that meeting. A change of meeting is coalesced through m_rebuild and
 * later swaps the whole body widget, while an inline-error change only refreshes the banner's text
 * and visibility. The accessor pointers refer to widgets of the current body, or are null for
 * parts that body lacks.
 */
#include "UI/Meeting/MeetingRunningView.h"

#include "Core/MeetingCoordinator.h"
#include "Models/MeetingDocument.h"
#include "UI/Common/Theme.h"
#include "UI/Meeting/MeetingControlBar.h"
#include "UI/Meeting/MeetingTimelineView.h"
#include "UI/Meeting/MeetingWidgets.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

MeetingRunningView::MeetingRunningView(MeetingCoordinator *coordinator, QWidget *parent)
    : QWidget(parent)
    , m_coordinator(coordinator)
{
    setObjectName(QStringLiteral("meetingRunningView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (coordinator) {
        // From the event loop: the meeting may change inside a call that the screen made.
        connect(coordinator, &MeetingCoordinator::currentMeetingChanged, this, [this] { m_rebuild.request(); });
        connect(coordinator, &MeetingCoordinator::inlineErrorChanged, this, &MeetingRunningView::refreshBanner);
    }
    // Called directly rather than through m_rebuild, so the body and its accessors exist as soon
    // as the constructor returns.
    rebuild();
}

void MeetingRunningView::rebuild()
{
    MeetingDocument *meeting = m_coordinator ? m_coordinator->currentMeeting() : nullptr;
    // Keeps the body when its timeline already shows this same meeting. A null meeting never takes
    // this path, so every change notice while no meeting is open builds a fresh not-ready body.
    if (m_body && m_timeline && m_timeline->document() == meeting && meeting)
        return;
    // The old body is hidden at once so it never shows beside the new one, and its deletion waits
    // for the event loop, because the change may arrive while its own widgets are still in a call.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    // deleteLater leaves the old widgets alive until the event loop runs, so their QPointers would
    // still point at them; clearing them here keeps refreshBanner and the accessors off the old
    // body.
    m_banner = nullptr;
    m_bannerText = nullptr;
    m_timeline = nullptr;
    m_bar = nullptr;
    m_notReady = nullptr;

    auto *body = new QWidget(this);
    m_body = body;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!meeting) {
        column->addStretch(1);
        m_notReady = Theme::label(L("meeting.running.not_ready"), font(), Theme::onSurfaceMuted(), body, true);
        m_notReady->setAlignment(Qt::AlignHCenter);
        column->addWidget(m_notReady);
        column->addStretch(1);
    } else {
        auto *barRow = new QVBoxLayout;
        barRow->setContentsMargins(24, 16, 24, 12);
        m_bar = new MeetingControlBar(m_coordinator, body);
        barRow->addWidget(m_bar);
        column->addLayout(barRow);

        // The banner: a symbol, the coordinator's finished text as it stands, and space.
        auto *bannerRow = new QWidget(body);
        bannerRow->setObjectName(QStringLiteral("inlineErrorRow"));
        auto *bannerMargins = new QVBoxLayout(bannerRow);
        bannerMargins->setContentsMargins(24, 0, 24, 12);
        auto *banner = new RoundedPanel(bannerRow);
        banner->setObjectName(QStringLiteral("inlineErrorBanner"));
        banner->setRadius(8);
        banner->setFill(Theme::withAlpha(Theme::System::orange(), 0.10));
        banner->setStroke(Theme::withAlpha(Theme::System::orange(), 0.35));
        auto *bannerLayout = new QHBoxLayout(banner);
        bannerLayout->setContentsMargins(16, 10, 16, 10);
        bannerLayout->setSpacing(12);
        bannerLayout->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 14, Theme::System::orange(), banner));
        m_bannerText = Theme::label(QString(), Theme::bodySm(), Theme::onSurface(), banner, true);
        m_bannerText->setObjectName(QStringLiteral("inlineErrorText"));
        bannerLayout->addWidget(m_bannerText, 1);
        bannerMargins->addWidget(banner);
        m_banner = bannerRow;
        column->addWidget(bannerRow);

        m_timeline = new MeetingTimelineView(meeting, true, body);
        column->addWidget(m_timeline, 1);
        refreshBanner();
    }
    // Adds to the layout made in the constructor; the explicit show is needed because a child
    // added to an already visible widget stays hidden.
    layout()->addWidget(body);
    body->show();
}

void MeetingRunningView::refreshBanner()
{
    if (!m_banner)
        return;
    // With no coordinator the banner hides with empty text, the same as when the coordinator
    // reports no error.
    const std::optional<QString> error = m_coordinator ? m_coordinator->inlineError() : std::nullopt;
    m_bannerText->setText(error.value_or(QString()));
    m_banner->setVisible(error.has_value());
}
