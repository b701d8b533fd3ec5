/*
 * Shows an ended meeting for review: a rounded white header card with the title, start date, a
 * done button and three pills for duration, participant count and target language, then an
 * optional stop banner, then the meeting's timeline. A change of the coordinator's current meeting
 * rebuilds the whole body, requested through m_rebuild. Header texts and the banner are refreshed
 * in place from the meeting's and the coordinator's signals. With no current meeting the body
 * holds only a centered notice, and the done button hands control back to the coordinator through
 * dismissReview.
 */
#include "UI/Meeting/MeetingReviewView.h"

#include "Core/MeetingCoordinator.h"
#include "Models/MeetingDocument.h"
#include "Models/MeetingLanguage.h"
#include "UI/Common/CardShadowEffect.h"
#include "UI/Common/Theme.h"
#include "UI/Meeting/MeetingPresentation.h"
#include "UI/Meeting/MeetingTimelineView.h"
#include "UI/Meeting/MeetingWidgets.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The white header card.
class HeaderCard final : public QWidget {
public:
    explicit HeaderCard(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("reviewHeaderCard"));
        setGraphicsEffect(new CardShadowEffect(16, QColor(0, 0, 0, 13), 8, QPointF(0, 2), this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::surfaceContainerLowest());
        // A plain QWidget paints no background of its own, so the card fills its whole rect as a
        // rounded rectangle with 16-pixel corners; children draw on top.
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
    }
};

// A symbol and a text on a light capsule.
QLabel *metaPill(const QString &symbol, const QString &name, QWidget *parent, QHBoxLayout *row)
{
    auto *pill = new RoundedPanel(parent);
    pill->setObjectName(name);
    pill->setRadius(-1);
    pill->setFill(Theme::surfaceContainerLow());
    auto *layout = new QHBoxLayout(pill);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(6);
    layout->addWidget(new SymbolView(symbol, 10, Theme::onSurfaceMuted(), pill), 0, Qt::AlignVCenter);
    auto *text = Theme::label(QString(), Theme::font(11, QFont::Medium), Theme::onSurfaceMuted(), pill);
    layout->addWidget(text);
    row->addWidget(pill);
    // Only the text label is returned so the caller can set its text later; the pill is kept by
    // its parent widget and by the row.
    return text;
}

} // namespace

MeetingReviewView::MeetingReviewView(MeetingCoordinator *coordinator, QWidget *parent)
    : QWidget(parent)
    , m_coordinator(coordinator)
{
    setObjectName(QStringLiteral("meetingReviewView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (coordinator) {
        // A meeting change requests a rebuild through m_rebuild instead of calling rebuild
        // directly; a stop-reason change only redraws the banner.
        connect(coordinator, &MeetingCoordinator::currentMeetingChanged, this, [this] { m_rebuild.request(); });
        connect(coordinator, &MeetingCoordinator::stopReasonChanged, this, &MeetingReviewView::refreshBanner);
    }
    // Built once right away, so the view has content before any signal arrives.
    rebuild();
}

void MeetingReviewView::rebuild()
{
    MeetingDocument *meeting = m_coordinator ? m_coordinator->currentMeeting() : nullptr;
    // The body is reused only when it shows the same meeting; when both meetings are null, it is
    // reused only if it is the notice body (m_noOpen set), and any other body is rebuilt.
    if (m_body && m_meeting == meeting && (meeting || m_noOpen))
        return;
    if (m_body) {
        // Hidden at once so it disappears now, while deleteLater leaves the destruction to the
        // event loop.
        m_body->hide();
        m_body->deleteLater();
    }
    if (m_meeting)
        disconnect(m_meeting, nullptr, this, nullptr);
    m_meeting = meeting;
    // These pointers point into the old body and are cleared before it goes away; only the path
    // being built sets them again.
    m_noOpen = nullptr;
    m_banner = nullptr;
    m_bannerDetail = nullptr;

    auto *body = new QWidget(this);
    m_body = body;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!meeting) {
        column->addStretch(1);
        // The notice body returns early, so no card, banner slot or timeline is created for it.
        m_noOpen = Theme::label(L("meeting.review.no_open"), font(), Theme::onSurfaceMuted(), body, true);
        m_noOpen->setAlignment(Qt::AlignHCenter);
        column->addWidget(m_noOpen);
        column->addStretch(1);
        layout()->addWidget(body);
        body->show();
        return;
    }

    auto *cardRow = new QVBoxLayout;
    cardRow->setContentsMargins(24, 16, 24, 12);
    auto *card = new HeaderCard(body);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(24, 24, 24, 24);
    cardColumn->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = Theme::label(QString(), Theme::font(20, QFont::DemiBold), Theme::onSurface(), card, true);
    m_title->setObjectName(QStringLiteral("reviewTitle"));
    titles->addWidget(m_title);
    m_subtitle = Theme::label(QString(), Theme::bodySm(), Theme::onSurfaceMuted(), card);
    m_subtitle->setObjectName(QStringLiteral("reviewSubtitle"));
    titles->addWidget(m_subtitle);
    top->addLayout(titles, 1);
    auto *done = new PanelButton(card);
    done->setObjectName(QStringLiteral("reviewDone"));
    done->setPadding(QMargins(16, 8, 16, 8));
    done->setFill(Theme::primaryContainer());
    done->addChild(Theme::label(L("meeting.review.done"), Theme::font(13, QFont::DemiBold), Qt::white));
    done->setAccessibleName(L("meeting.review.done"));
    m_done = done;
    top->addWidget(done, 0, Qt::AlignTop);
    cardColumn->addLayout(top);

    auto *meta = new QHBoxLayout;
    meta->setSpacing(16);
    m_duration = metaPill(QStringLiteral("clock.fill"), QStringLiteral("durationPill"), card, meta);
    m_participants = metaPill(QStringLiteral("person.2.fill"), QStringLiteral("participantsPill"), card, meta);
    m_target = metaPill(QStringLiteral("arrow.left.arrow.right"), QStringLiteral("targetPill"), card, meta);
    meta->addStretch(1);
    cardColumn->addLayout(meta);
    cardRow->addWidget(card);
    column->addLayout(cardRow);

    m_bannerSlot = new QWidget(body);
    m_bannerSlot->setObjectName(QStringLiteral("stopBannerSlot"));
    auto *slot = new QVBoxLayout(m_bannerSlot);
    slot->setContentsMargins(24, 0, 24, 0);
    column->addWidget(m_bannerSlot);

    // The stretch factor of 1 lets the timeline take all the height the card and banner leave.
    m_timeline = new MeetingTimelineView(meeting, false, body);
    column->addWidget(m_timeline, 1);

    // Leaving the review from the event loop, never inside the click: the screen goes with it.
    QPointer<MeetingCoordinator> coordinator = m_coordinator;
    // The lambda captures a QPointer copy instead of this. The timer's context is the coordinator,
    // so the queued call is dropped if the coordinator is gone first, and the inner check guards
    // the pointer itself.
    connect(done, &QAbstractButton::clicked, this, [coordinator] {
        QTimer::singleShot(0, coordinator, [coordinator] {
            if (coordinator)
                coordinator->dismissReview();
        });
    });
    // Any of these five property signals rewrites the whole header; the next rebuild removes these
    // connections with its disconnect.
    for (auto signal : {&MeetingDocument::titleChanged, &MeetingDocument::startedAtChanged,
                        &MeetingDocument::durationSecondsChanged, &MeetingDocument::participantsChanged,
                        &MeetingDocument::targetLanguageChanged})
        connect(meeting, signal, this, &MeetingReviewView::refreshHeader);
    // Header and banner are filled before the body is added and shown, so the body first appears
    // with real texts.
    refreshHeader();
    refreshBanner();
    layout()->addWidget(body);
    body->show();
}

void MeetingReviewView::refreshHeader()
{
    MeetingDocument *meeting = m_meeting;
    // m_title stays null until a meeting body has been built, which keeps early calls harmless.
    if (!meeting || !m_title)
        return;
    m_title->setText(meeting->title());
    m_subtitle->setText(MeetingPresentation::reviewSubtitle(meeting->startedAt()));
    m_duration->setText(MeetingPresentation::reviewDurationText(meeting->durationSeconds()));
    m_participants->setText(
        fillFormat(L("meeting.review.participants.format"), {QString::number(meeting->participants().size())}));
    // The pill shows an arrow followed by the target language's name, looked up by its code.
    m_target->setText(QStringLiteral("→ ") + MeetingLanguage::nameFor(meeting->targetLanguage()));
}

void MeetingReviewView::refreshBanner()
{
    // There is no slot until a meeting body exists, so stop-reason signals that come earlier do
    // nothing.
    if (!m_bannerSlot)
        return;
    if (m_banner) {
        m_banner->hide();
        m_banner->deleteLater();
    }
    m_banner = nullptr;
    m_bannerDetail = nullptr;
    const std::optional<MeetingPresentation::StopBanner> spec =
        MeetingPresentation::stopBannerFor(m_coordinator ? m_coordinator->stopReason() : std::nullopt);
    auto *slot = static_cast<QVBoxLayout *>(m_bannerSlot->layout());
    if (!spec) {
        // The bottom margin is 0 while hidden and 12 while a banner shows, so the gap below
        // appears only with a banner.
        slot->setContentsMargins(24, 0, 24, 0);
        m_bannerSlot->hide();
        return;
    }
    // The red tone is used only for a stream failure; every other banner is orange.
    const QColor color = spec->tone == MeetingPresentation::StopBanner::Tone::red ? Theme::System::red()
                                                                                 : Theme::System::orange();
    auto *banner = new RoundedPanel(m_bannerSlot);
    banner->setObjectName(QStringLiteral("stopBanner"));
    banner->setRadius(8);
    // The tone colour is used at 8% alpha for the fill and 40% for the outline, which keeps the
    // banner light.
    banner->setFill(Theme::withAlpha(color, 0.08));
    banner->setStroke(Theme::withAlpha(color, 0.4));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(new SymbolView(spec->symbol, 14, color, banner), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = Theme::label(spec->title, Theme::font(13, QFont::DemiBold), Theme::onSurface(), banner, true);
    title->setObjectName(QStringLiteral("stopBannerTitle"));
    texts->addWidget(title);
    m_bannerDetail = Theme::label(spec->detail, Theme::bodySm(), Theme::onSurfaceVariant(), banner, true);
    m_bannerDetail->setObjectName(QStringLiteral("stopBannerDetail"));
    texts->addWidget(m_bannerDetail);
    row->addLayout(texts, 1);
    slot->addWidget(banner);
    slot->setContentsMargins(24, 0, 24, 12);
    m_banner = banner;
    m_bannerSlot->show();
}
