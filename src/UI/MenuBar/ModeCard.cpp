/*
 * Builds the card for the polish or direct mode and keeps its status icon and time-left label in
 * step with the card's state. The constructor lays out the status icon on the left and a column on
 * the right. The column holds a title row, where a stretch pushes the time-left label to the far
 * end, and the description below it. The last text given for the time left is stored, so it can be
 * shown again when the palette changes. A change of selection redraws the status icon in the
 * mode's colour.
 */
#include "UI/MenuBar/ModeCard.h"

#include "UI/Common/SurfaceStyle.h"
#include "UI/MenuBar/CardParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

ModeCard::ModeCard(TranscriptionMode mode, QWidget *parent)
    : CardFrame(mode, parent)
    , m_status(CardParts::makeStatusIcon(this))
    , m_title(CardParts::makeTitle(TranscriptionModes::displayName(mode), this))
    , m_remainingLabel(CardParts::makeRemaining(this))
    , m_description(CardParts::makeDescription(TranscriptionModes::description(mode), this))
{
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(m_status, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    titleRow->addWidget(m_remainingLabel);
    column->addLayout(titleRow);
    column->addWidget(m_description);
    row->addLayout(column, 1);
    updateStatusIcon();
    // QAbstractButton also emits clicked for keyboard and accessibility presses, so every kind of
    // press becomes activated.
    connect(this, &QAbstractButton::clicked, this, &ModeCard::activated);
}

// The text is stored as well as shown, because changeEvent shows it again from m_remaining;
// std::nullopt is passed on to showRemaining unchanged.
void ModeCard::setRemainingText(const std::optional<QString> &text)
{
    m_remaining = text;
    CardParts::showRemaining(m_remainingLabel, text);
}

QString ModeCard::statusSymbol() const
{
    // Reads the dynamic "symbol" property from the icon label; if nothing has set that property,
    // the invalid QVariant gives an empty string.
    return m_status->property("symbol").toString();
}

void ModeCard::selectionChanged()
{
    updateStatusIcon();
}

void ModeCard::changeEvent(QEvent *event)
{
    CardFrame::changeEvent(event);
    // After the base class handles the event, a palette change redoes the time-left label from the
    // stored text rather than the label's current contents.
    if (event->type() == QEvent::PaletteChange)
        CardParts::showRemaining(m_remainingLabel, m_remaining);
}

void ModeCard::updateStatusIcon()
{
    CardParts::showStatus(m_status, isSelected(), SurfaceStyle::modeColor(mode()));
}
