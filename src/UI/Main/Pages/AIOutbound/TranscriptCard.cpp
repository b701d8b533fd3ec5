/*
 * Shows a call's transcript. `TranscriptCard` holds a `TaskSectionCard` with either an empty view
 * or a filled view: a `TranscriptModePicker`, a copy button, and a `LazyColumn` of
 * `TranscriptBubble` rows keyed by turn id. `setTranscript` records each turn and the lines
 * `bubbleLines` gives it in the chosen mode. It then rebuilds rows whose speaker changed, updates
 * built rows whose lines changed, and hands the column the ids in order. The column builds bubbles
 * on demand through `buildBubble` and sizes unbuilt ones with `estimateHeight`. Both read
 * `m_turns` and `m_shown`, so these are replaced before the column is told anything. Picker and
 * copy clicks are re-emitted as the card's own signals.
 */
#include "UI/Main/Pages/AIOutbound/TranscriptCard.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/LazyColumn.h"
#include "UI/Common/PaintedTitle.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/TaskSectionCard.h"
#include "Utilities/L10n.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace TaskDetailTexts;

namespace {

// The least empty room kept opposite each bubble; `estimateHeight` also subtracts it from the
// width.
constexpr int kFreeSide = 60;
// The widest a measured line may be before it wraps.
constexpr int kMaxLineWidth = 520;

bool isAgent(OutboundTask::Speaker speaker)
{
    // Only the AI speaker counts as the agent; every other speaker is drawn on the left.
    return speaker == OutboundTask::Speaker::ai;
}

// The rounded fill behind a turn's lines.
class BubbleBackground final : public QWidget {
public:
    BubbleBackground(QColor fill, QWidget *parent) : QWidget(parent), m_fill(fill) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    QColor m_fill;
};

QLabel *lineLabel(QWidget *parent, Qt::Alignment alignment)
{
    QLabel *label = Theme::label(QString(), Theme::font(13), Theme::onSurface(), parent, true);
    // Top-aligned, so the short line of a pair does not float in the middle.
    label->setAlignment(alignment | Qt::AlignTop);
    // Selectable for copying with the pointer; still plain text, so no link can be followed.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

class SegmentButton final : public QAbstractButton, public PaintedTitle {
public:
    SegmentButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
    {
        setText(text);
        setCheckable(true);
        // Each segment is announced as a radio button of the group.
        KitAccessible::setRole(this, QAccessible::RadioButton);
        setFont(Theme::font(12, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The text's width plus 20 of padding, always 24 high.
        return {metrics.horizontalAdvance(text()) + 20, 24};
    }
    Painted paintedTitle() const override { return {text(), text(), QRectF(rect()), font()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::surfaceContainerLowest());
            // The checked segment is a lighter rounded rectangle, 2 inside the segment's edge.
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 5, 5);
        }
        p.setPen(isChecked() ? Theme::onSurface() : Theme::onSurfaceVariant());
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
        ButtonKeys::paintFocusRing(p, this, QRectF(rect()), 6);
    }
};

} // namespace

TranscriptBubble::TranscriptBubble(const OutboundTask::Turn &turn, TranscriptMode mode, QWidget *parent)
    : QWidget(parent)
    , m_turnId(turn.id)
    , m_speaker(turn.speaker)
{
    setObjectName(QStringLiteral("transcriptBubble"));
    const bool agent = isAgent(m_speaker);
    // The agent's lines sit on the right, the other side's on the left.
    const Qt::Alignment side = agent ? Qt::AlignRight : Qt::AlignLeft;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Expanding, with at least 60: it goes before the column for the agent and after it otherwise,
    // pushing the bubble to its side.
    auto *freeSide = new QSpacerItem(kFreeSide, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    m_speakerLabel = Theme::label(L(agent ? "AI 助理" : "对方"), Theme::font(10, QFont::DemiBold), Theme::outline(), this);
    column->addWidget(m_speakerLabel, 0, side);
    m_bubble = new BubbleBackground(agent ? Theme::secondaryContainer() : Theme::surfaceContainer(), this);
    auto *lines = new QVBoxLayout(m_bubble);
    lines->setContentsMargins(12, 8, 12, 8);
    lines->setSpacing(4);
    m_text = lineLabel(m_bubble, side);
    m_text->setObjectName(QStringLiteral("turnText"));
    m_translation = lineLabel(m_bubble, side);
    m_translation->setObjectName(QStringLiteral("turnTranslation"));
    lines->addWidget(m_text);
    lines->addWidget(m_translation);
    column->addWidget(m_bubble, 0, side);

    if (agent) {
        row->addSpacerItem(freeSide);
        row->addLayout(column);
    } else {
        row->addLayout(column);
        row->addSpacerItem(freeSide);
    }
    // `m_shown` is still empty here, so this first call always fills the labels.
    setTurn(turn, mode);
}

void TranscriptBubble::setTurn(const OutboundTask::Turn &turn, TranscriptMode mode)
{
    const BubbleLines lines = bubbleLines(turn, mode);
    // A refresh hands every bubble its turn again; only a changed one is laid out anew.
    if (m_shown && m_shown->text == lines.text && m_shown->translation == lines.translation)
        return;
    m_shown = lines;
    const bool agent = isAgent(m_speaker);
    m_text->setText(lines.text.value_or(QString()));
    // A line the mode leaves out is hidden, not just emptied.
    m_text->setVisible(lines.text.has_value());
    m_translation->setText(lines.translation.value_or(QString()));
    m_translation->setVisible(lines.translation.has_value());
    // Under the text the translation is the small second line; alone it is the main line.
    const bool secondary = lines.text.has_value();
    m_translation->setFont(Theme::font(secondary ? 11 : 13));
    // White reads on the agent's `secondaryContainer` fill; the other side uses the theme's text
    // colours.
    const QColor main = agent ? QColor(Qt::white) : Theme::onSurface();
    const QColor second = agent ? Theme::withAlpha(QColor(Qt::white), 0.75) : Theme::onSurfaceVariant();
    Theme::setTextColor(m_text, main);
    Theme::setTextColor(m_translation, secondary ? second : main);
    // As wide as the longer line, up to a comfortable reading width; a wrapped label alone would
    // settle on a narrow guess of its own.
    int natural = 0;
    // Example: one line that measures 300 gives 301. A long paragraph wraps at 520, so it gives
    // about 521. Both labels get the larger value, so the bubble is as wide as its longer line.
    for (QLabel *line : {m_text, m_translation}) {
        if (!line->isHidden() && !line->text().isEmpty()) {
            const QRect bounds = QFontMetrics(line->font()).boundingRect(QRect(0, 0, kMaxLineWidth, 100000),
                                                                         Qt::TextWordWrap, line->text());
            // The extra pixel keeps a line that only just fits from wrapping after rounding.
            natural = std::max(natural, bounds.width() + 1);
        }
    }
    m_text->setMinimumWidth(natural);
    m_translation->setMinimumWidth(natural);
}

TranscriptModePicker::TranscriptModePicker(QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("transcriptModePicker"));
    setMaximumWidth(240);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Each button's group id is the mode's integer value, which `setMode`, `segment` and the click
    // handler all rely on.
    for (TranscriptMode mode : {TranscriptMode::bilingual, TranscriptMode::originalOnly, TranscriptMode::translatedOnly}) {
        auto *segment = new SegmentButton(L(transcriptModeLabelKey(mode)), this);
        segment->setObjectName(transcriptModeRaw(mode));
        m_group->addButton(segment, int(mode));
        row->addWidget(segment, 1);
    }
    m_group->setExclusive(true);
    // `m_mode` starts as bilingual, so that segment is checked first.
    m_group->button(int(m_mode))->setChecked(true);
    // `idClicked` comes only from user clicks, so `setMode`'s `setChecked` emits no `modeChosen`.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        m_mode = TranscriptMode(id);
        Q_EMIT modeChosen(m_mode);
    });
}

void TranscriptModePicker::setMode(TranscriptMode mode)
{
    m_mode = mode;
    if (QAbstractButton *button = m_group->button(int(mode)))
        button->setChecked(true);
}

QAbstractButton *TranscriptModePicker::segment(TranscriptMode mode) const
{
    return m_group->button(int(mode));
}

void TranscriptModePicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::surfaceContainerHigh());
    p.drawRoundedRect(QRectF(rect()), 7, 7);
}

TranscriptCard::TranscriptCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("transcriptCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The title shows zero turns until the first `setTranscript`.
    m_card = new TaskSectionCard(transcriptTitle(0), this);
    outer->addWidget(m_card);

    m_empty = new QWidget(m_card);
    m_empty->setObjectName(QStringLiteral("transcriptEmpty"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(0, 4, 0, 4);
    emptyColumn->setSpacing(4);
    emptyColumn->addWidget(Theme::label(L("没有通话记录"), Theme::bodySm(), Theme::onSurfaceVariant(), m_empty));
    emptyColumn->addWidget(Theme::label(L("AI 在通话期间没有讲过话，或对方在 AI 开口前挂断了电话。"), Theme::font(11),
                                        Theme::outline(), m_empty, true));
    m_card->contentLayout()->addWidget(m_empty);

    m_filled = new QWidget(m_card);
    auto *filledColumn = new QVBoxLayout(m_filled);
    filledColumn->setContentsMargins(0, 0, 0, 0);
    filledColumn->setSpacing(8);
    auto *controls = new QHBoxLayout;
    controls->setSpacing(12);
    m_picker = new TranscriptModePicker(m_filled);
    // Forwarded signal to signal; the card itself keeps no mode choice from the picker.
    connect(m_picker, &TranscriptModePicker::modeChosen, this, &TranscriptCard::modeChosen);
    controls->addWidget(m_picker, 0, Qt::AlignVCenter);
    controls->addStretch(1);
    m_copy = new KitButton(KitButton::Style::filled, L("复制"), m_filled);
    m_copy->setObjectName(QStringLiteral("transcriptCopy"));
    m_copy->setTint(Theme::surfaceContainer());
    m_copy->setTextColor(Theme::onSurfaceVariant());
    m_copy->setFont(Theme::font(11, QFont::Medium));
    m_copy->setSymbol(QStringLiteral("doc.on.doc"), 11);
    m_copy->setSymbolGap(4);
    m_copy->setPadding(QMargins(10, 5, 10, 5));
    m_copy->setCornerRadius(6);
    m_copy->setToolTip(L("按当前显示模式复制全部对话"));
    connect(m_copy, &QAbstractButton::clicked, this, &TranscriptCard::copyClicked);
    controls->addWidget(m_copy, 0, Qt::AlignVCenter);
    filledColumn->addLayout(controls);
    m_column = new LazyColumn(m_filled);
    m_column->setObjectName(QStringLiteral("transcriptBubbles"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    // Both callbacks read `m_turns` and `m_shown`, so they see whatever `setTranscript` last
    // stored.
    m_column->setRowBuilder([this](const QUuid &id, QWidget *parent) { return buildBubble(id, parent); });
    m_column->setHeightEstimate([this](const QUuid &id, int width) { return estimateHeight(id, width); });
    filledColumn->addWidget(m_column);
    m_card->contentLayout()->addWidget(m_filled);
    // Hidden until `setTranscript` brings at least one turn.
    m_filled->hide();
}

QAbstractButton *TranscriptCard::copyButton() const
{
    return m_copy;
}

qsizetype TranscriptCard::rowCount() const
{
    return m_column->count();
}

QList<TranscriptBubble *> TranscriptCard::bubbles() const
{
    QList<TranscriptBubble *> result;
    // Only the rows built now; `qobject_cast` skips any that are not bubbles.
    for (QWidget *row : m_column->builtRows())
        if (auto *bubble = qobject_cast<TranscriptBubble *>(row))
            result << bubble;
    return result;
}

QWidget *TranscriptCard::buildBubble(const QUuid &turnId, QWidget *parent)
{
    const auto turn = m_turns.constFind(turnId);
    // An id no longer in `m_turns` gets no widget.
    if (turn == m_turns.cend())
        return nullptr;
    return new TranscriptBubble(*turn, m_mode, parent);
}

int TranscriptCard::estimateHeight(const QUuid &turnId, int width) const
{
    // The speaker label (14) and 4 over the bubble's 8 + lines + 8, at about 13 pixels a character
    // for the main line and 11 for the translation under it; a built bubble is measured exactly.
    const auto shown = m_shown.constFind(turnId);
    if (shown == m_shown.cend())
        return 48;
    const BubbleLines &lines = shown->second;
    // The 24 is the bubble's 12 + 12 side padding. Example: width 600 gives min(540, 520) - 24 =
    // 496.
    const int lineWidth = std::max(40, std::min(width - kFreeSide, kMaxLineWidth) - 24);
    const auto count = [lineWidth](const QString &text, int advance) {
        // A rounded-up division with at least one line. At width 496, 100 characters at 13 take
        // (1300 + 495) / 496 = 3 lines.
        return std::max<qsizetype>(1, (text.size() * advance + lineWidth - 1) / lineWidth);
    };
    int height = 14 + 4 + 8 + 8;
    if (lines.text)
        height += int(count(*lines.text, 13)) * 18;
    if (lines.translation)
        height += (lines.text ? 4 : 0) + int(count(*lines.translation, lines.text ? 11 : 13)) * (lines.text ? 15 : 18);
    // Example: that 3-line text plus a 50-character translation (2 lines at 11) gives 34 + 54 + 4
    // + 30 = 122.
    return height;
}

void TranscriptCard::setTranscript(const QList<OutboundTask::Turn> &turns, TranscriptMode mode)
{
    m_card->setTitle(transcriptTitle(turns.size()));
    m_empty->setVisible(turns.isEmpty());
    m_filled->setVisible(!turns.isEmpty());
    // The picker shows only when some turn has a translation of its own.
    m_picker->setVisible(anyDistinctTranslation(turns));
    // `setMode` here emits nothing, so a refresh never echoes the mode back as a user choice.
    m_picker->setMode(mode);
    m_mode = mode;

    // Rows are kept per turn id: the usual change is one more turn at the end, so the others are
    // only compared with what they show. A built bubble takes its changed texts in place; one
    // whose speaker changed is built anew, as its side is fixed when it is made.
    QList<QUuid> ids;
    ids.reserve(turns.size());
    QHash<QUuid, OutboundTask::Turn> byId;
    byId.reserve(turns.size());
    QHash<QUuid, std::pair<OutboundTask::Speaker, BubbleLines>> shown;
    shown.reserve(turns.size());
    QList<QUuid> changed;
    QList<QUuid> rebuilt;
    // A turn not in `m_shown` is neither changed nor rebuilt: the column builds it when `setKeys`
    // lists it.
    for (const OutboundTask::Turn &turn : turns) {
        ids << turn.id;
        byId.insert(turn.id, turn);
        const BubbleLines lines = bubbleLines(turn, mode);
        const auto before = m_shown.constFind(turn.id);
        if (before != m_shown.cend()) {
            if (before->first != turn.speaker)
                rebuilt << turn.id;
            else if (before->second.text != lines.text || before->second.translation != lines.translation)
                changed << turn.id;
        }
        shown.insert(turn.id, {turn.speaker, lines});
    }
    // Replaced before any row call, so `rebuildRow` and `setTurn` read the new turns.
    m_turns = std::move(byId);
    m_shown = std::move(shown);
    for (const QUuid &id : std::as_const(rebuilt))
        m_column->rebuildRow(id);
    for (const QUuid &id : std::as_const(changed)) {
        if (auto *bubble = qobject_cast<TranscriptBubble *>(m_column->rowWidget(id)))
            bubble->setTurn(m_turns.value(id), mode);
        m_column->rowChanged(id);
    }
    // Last, once every map and row is current: the column takes its order and membership from
    // these ids.
    m_column->setKeys(ids);
}
