/*
 * Shows one past meeting as a PanelButton row: a fixed icon column, a text column with the title
 * over a meta line (duration · turns · → target language), and a trailing chevron. The constructor
 * connects clicks to onTap and four MeetingDocument change signals to refresh, then calls refresh
 * once to fill the texts. refresh rewrites all four texts together from the meeting. Because the
 * meeting is held in a QPointer, refresh does nothing once it is deleted, and the row keeps its
 * last texts.
 */
#include "UI/Meeting/HistoryRow.h"

#include "Models/MeetingDocument.h"
#include "Models/MeetingLanguage.h"
#include "UI/Common/LineLimitedLabel.h"
#include "UI/Common/Theme.h"
#include "UI/Meeting/MeetingPresentation.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

HistoryRow::HistoryRow(MeetingDocument *meeting, std::function<void()> onTap, QWidget *parent)
    : PanelButton(parent)
    , m_meeting(meeting)
{
    setObjectName(QStringLiteral("historyRow"));
    setRadius(8);
    setPadding(QMargins(16, 10, 16, 10));
    setFill(Theme::surface(), Theme::surfaceContainerLow());
    content()->setSpacing(16);

    auto *icon = new QWidget;
    // A fixed 22-point icon column keeps the titles of all rows aligned.
    icon->setFixedWidth(22);
    auto *iconLayout = new QHBoxLayout(icon);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(new SymbolView(QStringLiteral("captions.bubble"), 14, Theme::primary(), icon), 0, Qt::AlignCenter);
    addChild(icon);

    auto *texts = new QWidget;
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // One line, cut with an ellipsis: a long title never widens the row past the sheet's edge.
    m_title = new LineLimitedLabel(1, texts);
    m_title->setFont(Theme::font(13, QFont::DemiBold));
    Theme::setTextColor(m_title, Theme::onSurface());
    m_title->setObjectName(QStringLiteral("historyRowTitle"));
    column->addWidget(m_title);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(6);
    const QColor muted = Theme::onSurfaceMuted();
    m_duration = Theme::label(QString(), Theme::font(11), muted, texts);
    m_segments = Theme::label(QString(), Theme::font(11), muted, texts);
    m_target = Theme::label(QString(), Theme::font(11), muted, texts);
    meta->addWidget(m_duration);
    // The separators are the muted colour at 60 % alpha, lighter than the values they separate.
    meta->addWidget(Theme::label(QStringLiteral("·"), Theme::font(11), Theme::withAlpha(muted, 0.6), texts));
    meta->addWidget(m_segments);
    meta->addWidget(Theme::label(QStringLiteral("·"), Theme::font(11), Theme::withAlpha(muted, 0.6), texts));
    meta->addWidget(m_target);
    meta->addStretch(1);
    column->addLayout(meta);
    // The text column takes all spare width, which pushes the chevron to the row's right edge.
    addChild(texts, 1);
    addChild(new SymbolView(QStringLiteral("chevron.right"), 10, muted), 0, Qt::AlignVCenter);

    // onTap is moved into the lambda; an empty function makes a click do nothing.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    if (meeting) {
        // Whichever of the four signals fires, the whole row is refreshed.
        for (auto signal : {&MeetingDocument::titleChanged, &MeetingDocument::durationSecondsChanged,
                            &MeetingDocument::segmentsChanged, &MeetingDocument::targetLanguageChanged})
            connect(meeting, signal, this, &HistoryRow::refresh);
    }
    refresh();
}

void HistoryRow::refresh()
{
    // Read into a plain pointer once, so the null check and every use below see the same object.
    MeetingDocument *meeting = m_meeting;
    if (!meeting)
        return;
    m_title->setText(meeting->title());
    m_duration->setText(MeetingPresentation::historyDurationText(meeting->durationSeconds()));
    // The turn count is the size of the segment list, e.g. 12 segments fills "12" into the
    // localized format.
    m_segments->setText(fillFormat(L("meeting.history.segments.format"), {QString::number(meeting->segments().size())}));
    m_target->setText(QStringLiteral("→ ") + MeetingLanguage::nameFor(meeting->targetLanguage()));
    setAccessibleName(meeting->title());
}
