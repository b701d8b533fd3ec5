/*
 * Builds the meeting home page as a scroll area whose single content widget stacks a header
 * holding the page title above a body holding the start card and the history entry button. The
 * button's badge shows the coordinator's history size: it is read once at construction and again
 * on each historyChanged signal. A click only runs the callback the owner passed in, so opening
 * the history is left to the owner.
 */
#include "UI/Meeting/MeetingHomeView.h"

#include "Core/MeetingCoordinator.h"
#include "UI/Common/Theme.h"
#include "UI/Meeting/HistoryEntryButton.h"
#include "UI/Meeting/InlineStartCard.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

MeetingHomeView::MeetingHomeView(MeetingCoordinator *coordinator, MeetingStartModel *startModel,
                                 std::function<void()> onOpenHistory, QWidget *parent)
    : QScrollArea(parent)
    , m_coordinator(coordinator)
{
    setObjectName(QStringLiteral("meetingHomeView"));
    setFrameShape(QFrame::NoFrame);
    // Resizable content follows the viewport width, and with the horizontal bar off the page only
    // ever scrolls vertically.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its controls are the Tab stops; the area itself would be a stop that says nothing.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);

    auto *content = new QWidget(this);
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(24, 24, 24, 12);
    header->setSpacing(12);
    header->addWidget(Theme::label(L("meeting.page.title"), Theme::font(18, QFont::DemiBold), Theme::onSurface(), content));
    header->addStretch(1);
    column->addLayout(header);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 0, 24, 24);
    body->setSpacing(12);
    m_card = new InlineStartCard(startModel, content);
    body->addWidget(m_card);
    // With no coordinator the badge starts at zero, and since no historyChanged connection is made
    // below, it stays at zero.
    m_history = new HistoryEntryButton(coordinator ? coordinator->history().size() : 0, content);
    body->addWidget(m_history, 0, Qt::AlignLeft);
    column->addLayout(body);
    column->addStretch(1);
    setWidget(content);

    // The callback is moved into the lambda, so the connection owns it; an empty function turns
    // the click into a no-op.
    connect(m_history, &QAbstractButton::clicked, this, [onOpenHistory = std::move(onOpenHistory)] {
        if (onOpenHistory)
            onOpenHistory();
    });
    if (coordinator)
        connect(coordinator, &MeetingCoordinator::historyChanged, this, &MeetingHomeView::refreshCount);
}

void MeetingHomeView::refreshCount()
{
    // m_coordinator is a QPointer, so once the coordinator is destroyed the badge keeps the last
    // count it showed.
    if (m_coordinator)
        m_history->setCount(m_coordinator->history().size());
}
