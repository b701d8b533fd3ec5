/*
 * Builds one speaker turn: a fixed-width speaker column (avatar over the detected-language label)
 * beside a content column of live badge, original text and a holder for a single translation row,
 * with a divider underneath. The constructor connects the segment's signals to refresh methods
 * that each rewrite only their own part, then runs setParticipant and the other refreshes once so
 * the bubble starts filled. refreshSpeaker also runs refreshLanguage, because the language label
 * takes the speaker's colour. The translation row is the only part replaced rather than edited:
 * refreshTranslation keeps it while its kind is unchanged and swaps in a new widget when the kind
 * changes.
 */
#include "UI/Meeting/BilingualBubble.h"

#include "Models/BubblePalette.h"
#include "Models/MeetingSegment.h"
#include "Models/Participant.h"
#include "UI/Common/Contrast.h"
#include "UI/Common/LetterAvatar.h"
#include "UI/Common/Theme.h"
#include "UI/Meeting/MeetingWidgets.h"
#include "UI/Meeting/ShimmerLine.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using Row = MeetingPresentation::TranslationRow;

// The 5-point red dot of the live badge.
class LiveDot final : public QWidget {
public:
    explicit LiveDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(5, 5);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MeetingStyle::liveRed());
        // The pen is off and the ellipse fills the widget's whole rectangle, so the dot is exactly
        // 5 by 5 points with no outline.
        painter.drawEllipse(rect());
    }
};

// The divider under a bubble, full width at 55 % opacity.
class BubbleDivider final : public QWidget {
public:
    explicit BubbleDivider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::withAlpha(Theme::System::separator(), 0.55));
    }
};

// A coloured text on the timeline in the shade of its colour that reads there (the colour itself
// where it does).
QColor textShade(const QColor &hue)
{
    // The shade is judged against Theme::surface(), the background the bubbles sit on.
    return Contrast::textShade(hue, Theme::surface());
}

// A symbol and a text 4 points apart, with a trailing stretch that keeps both at the left; the
// symbol keeps the given colour while the text takes its readable shade.
QWidget *markRow(const QString &symbol, int symbolSize, const QString &text, const QFont &font, const QColor &color,
                 QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new SymbolView(symbol, symbolSize, color, row));
    layout->addWidget(Theme::label(text, font, textShade(color), row));
    layout->addStretch(1);
    return row;
}

} // namespace

BilingualBubble::BilingualBubble(MeetingSegment *segment, Participant *participant, bool timelineLive, QWidget *parent)
    : QWidget(parent)
    , m_segment(segment)
    , m_timelineLive(timelineLive)
{
    setObjectName(QStringLiteral("bilingualBubble"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(16);
    row->setAlignment(Qt::AlignTop);

    auto *speaker = new QWidget(this);
    // A fixed width keeps every bubble's content column at the same x: 16 margin + 56 column + 16
    // spacing = 88 points from the left.
    speaker->setFixedWidth(56);
    auto *speakerColumn = new QVBoxLayout(speaker);
    speakerColumn->setContentsMargins(0, 0, 0, 0);
    speakerColumn->setSpacing(4);
    m_avatar = new LetterAvatar(28, speaker);
    m_avatar->setObjectName(QStringLiteral("avatar"));
    speakerColumn->addWidget(m_avatar, 0, Qt::AlignHCenter);
    m_language = Theme::label(QString(), Theme::font(9, QFont::Medium), Theme::onSurfaceMuted(), speaker);
    m_language->setObjectName(QStringLiteral("languageLabel"));
    m_language->setAlignment(Qt::AlignHCenter);
    speakerColumn->addWidget(m_language, 0, Qt::AlignHCenter);
    speakerColumn->addStretch(1);
    row->addWidget(speaker, 0, Qt::AlignTop);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(6);
    m_liveBadge = new QWidget(this);
    m_liveBadge->setObjectName(QStringLiteral("liveBadge"));
    auto *badge = new QHBoxLayout(m_liveBadge);
    badge->setContentsMargins(0, 0, 0, 0);
    badge->setSpacing(4);
    badge->addWidget(new LiveDot(m_liveBadge), 0, Qt::AlignVCenter);
    // The badge text is the live red at 80 % alpha, then shaded for the surface it sits on.
    badge->addWidget(Theme::label(L("meeting.bubble.live"), Theme::font(9, QFont::Medium),
                                  textShade(Theme::withAlpha(MeetingStyle::liveRed(), 0.8)), m_liveBadge));
    badge->addStretch(1);
    content->addWidget(m_liveBadge);
    m_original = new SelectableText(this);
    m_original->setObjectName(QStringLiteral("originalText"));
    m_original->setFont(Theme::font(12));
    content->addWidget(m_original);
    // The holder's layout receives whichever translation row is current; refreshTranslation
    // reaches it through layout().
    m_rowHolder = new QWidget(this);
    auto *holder = new QVBoxLayout(m_rowHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    content->addWidget(m_rowHolder);
    // A turn shorter than its speaker column keeps the 6-point gaps: the room left goes below.
    content->addStretch(1);
    row->addLayout(content, 1);

    column->addLayout(row);
    column->addWidget(new BubbleDivider(this));

    // With no segment nothing is connected and the refreshes show their empty states.
    // originalTextChanged goes to refreshTranslation rather than refreshOriginal because the row
    // kind is chosen from the original text as well.
    if (MeetingSegment *s = m_segment) {
        connect(s, &MeetingSegment::displayOriginalChanged, this, &BilingualBubble::refreshOriginal);
        connect(s, &MeetingSegment::originalTextChanged, this, &BilingualBubble::refreshTranslation);
        connect(s, &MeetingSegment::translatedTextChanged, this, &BilingualBubble::refreshTranslation);
        connect(s, &MeetingSegment::translationFailedChanged, this, &BilingualBubble::refreshTranslation);
        connect(s, &MeetingSegment::isFinalChanged, this, &BilingualBubble::refreshLive);
        connect(s, &MeetingSegment::detectedLanguageChanged, this, &BilingualBubble::refreshLanguage);
    }
    // Every child widget must exist before these calls: setParticipant runs refreshSpeaker and
    // refreshLanguage, which write to the avatar and the language label.
    setParticipant(participant);
    refreshLive();
    refreshOriginal();
    refreshTranslation();
}

// The previous participant's two connections are cut first, so its changes can no longer reach
// this bubble. On the first call both entries are empty connections, which disconnect ignores.
// With a null participant nothing is reconnected.
void BilingualBubble::setParticipant(Participant *participant)
{
    for (QMetaObject::Connection &c : m_participantConnections)
        disconnect(c);
    m_participant = participant;
    if (participant) {
        m_participantConnections[0] =
            connect(participant, &Participant::displayLabelChanged, this, &BilingualBubble::refreshSpeaker);
        m_participantConnections[1] =
            connect(participant, &Participant::paletteChanged, this, &BilingualBubble::refreshSpeaker);
    }
    refreshSpeaker();
}

// A segment deleted under the QPointer reads as not live, as does any bubble on a timeline that is
// not live.
bool BilingualBubble::isLive() const
{
    return m_timelineLive && m_segment && !m_segment->isFinal();
}

void BilingualBubble::refreshSpeaker()
{
    // With no participant the avatar is muted with no letter, and the bubble's accessible name is
    // empty.
    const QColor color = m_participant ? accent(m_participant->palette()) : Theme::onSurfaceMuted();
    m_avatar->setColors(color, Qt::white);
    m_avatar->setLetter(m_participant ? MeetingPresentation::avatarLetter(m_participant->displayLabel()) : QString(), 12,
                        QFont::DemiBold);
    const QString speaker = m_participant ? m_participant->displayLabel() : QString();
    m_avatar->setPerson(speaker);
    // The turn as a whole is named by who speaks; its texts read as text inside it.
    setAccessibleName(speaker);
    refreshLanguage();
}

void BilingualBubble::refreshLanguage()
{
    // A nullopt label, and always the case without a segment, hides the language label instead of
    // showing it empty.
    const std::optional<QString> label =
        m_segment ? MeetingPresentation::languageLabel(m_segment->detectedLanguage()) : std::nullopt;
    m_language->setVisible(label.has_value());
    m_language->setText(label.value_or(QString()));
    // The colour follows the participant's palette, so refreshSpeaker re-runs this on every
    // palette change.
    Theme::setTextColor(m_language, m_participant ? textShade(accent(m_participant->palette())) : Theme::onSurfaceMuted());
}

void BilingualBubble::refreshLive()
{
    m_liveBadge->setVisible(isLive());
}

void BilingualBubble::refreshOriginal()
{
    const QString display = m_segment ? m_segment->displayOriginal() : QString();
    // An empty display text, including the case with no segment, shows the recognizing placeholder
    // in the muted colour.
    if (display.isEmpty()) {
        m_original->setText(L("meeting.bubble.recognizing.paren"));
        m_original->setTextColor(Theme::onSurfaceMuted());
    } else {
        m_original->setText(display);
        m_original->setTextColor(Theme::onSurfaceVariant());
    }
}

void BilingualBubble::refreshTranslation()
{
    // Without a segment nothing is built: m_row stays null and translationRow() reports its
    // initial value, recognizing.
    if (!m_segment)
        return;
    const std::optional<QString> translated = m_segment->translatedText();
    const Row kind = MeetingPresentation::translationRowFor(translated, m_segment->translationFailed(),
                                                            m_segment->originalText());
    // m_hasRow is needed because m_rowKind starts as recognizing, and without it a first
    // recognizing result would match and build nothing. For an unchanged kind only a translation
    // has content to update; the other kinds show fixed text.
    if (m_hasRow && kind == m_rowKind) {
        if (kind == Row::translation)
            static_cast<SelectableText *>(m_row)->setText(*translated);
        return;
    }
    if (m_row) {
        // It is hidden at once so it takes no room in the layout and never shows beside the new
        // row, while deleteLater defers freeing it until control returns to the event loop.
        m_row->hide();
        m_row->deleteLater();
    }
    m_rowKind = kind;
    m_hasRow = true;
    switch (kind) {
    case Row::translation: {
        auto *text = new SelectableText(m_rowHolder);
        text->setFont(Theme::font(14, QFont::Medium));
        text->setTextColor(Theme::onSurface());
        text->setText(*translated);
        m_row = text;
        break;
    }
    case Row::sameLanguage:
        m_row = markRow(QStringLiteral("checkmark.circle"), 10, L("meeting.bubble.same_lang"), Theme::font(10),
                        Theme::onSurfaceMuted(), m_rowHolder);
        break;
    case Row::failed:
        m_row = markRow(QStringLiteral("exclamationmark.triangle.fill"), 10, L("meeting.bubble.translation_failed"),
                        Theme::font(11, QFont::Medium), Theme::System::orange(), m_rowHolder);
        break;
    case Row::shimmer:
        m_row = new ShimmerLine(m_rowHolder);
        break;
    case Row::recognizing: {
        QFont font = Theme::font(11);
        font.setItalic(true);
        m_row = Theme::label(L("meeting.bubble.recognizing"), font, Theme::onSurfaceMuted(),
                             m_rowHolder);
        break;
    }
    }
    // Every kind shares this object name, so a lookup by name finds whichever row is current.
    m_row->setObjectName(QStringLiteral("translationRow"));
    m_rowHolder->layout()->addWidget(m_row);
    m_row->show();
}
