/*
 * Models a meeting speaker as a Qt object whose identity fields are fixed at construction, with a
 * custom label, role and palette that can change, each setter emitting its own change signal. The
 * shown label is derived from the custom label, the role and the default label, so the label and
 * role setters also emit displayLabelChanged.
 */
#include "Models/Participant.h"

#include "Utilities/L10n.h"

// Delegates with a freshly generated id.
Participant::Participant(QString speakerId, QString defaultLabel, BubblePalette palette, QObject *parent)
    : Participant(QUuid::createUuid(), std::move(speakerId), std::move(defaultLabel), palette, parent)
{
}

Participant::Participant(QUuid id, QString speakerId, QString defaultLabel, BubblePalette palette, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_speakerId(std::move(speakerId))
    , m_defaultLabel(std::move(defaultLabel))
    , m_palette(palette)
{
}

// Setting an equal value, including absent over absent, emits nothing.
void Participant::setCustomLabel(const std::optional<QString> &label)
{
    if (m_customLabel == label)
        return;
    m_customLabel = label;
    Q_EMIT customLabelChanged();
    Q_EMIT displayLabelChanged();
}

void Participant::setRole(ParticipantRole role)
{
    if (m_role == role)
        return;
    m_role = role;
    Q_EMIT roleChanged();
    Q_EMIT displayLabelChanged();
}

// The palette does not affect displayLabel, so only paletteChanged is emitted.
void Participant::setPalette(BubblePalette palette)
{
    if (m_palette == palette)
        return;
    m_palette = palette;
    Q_EMIT paletteChanged();
}

QString Participant::displayLabel() const
{
    if (m_customLabel && !m_customLabel->isEmpty())
        return *m_customLabel;
    switch (m_role) {
    case ParticipantRole::me: return L("meeting.role.me");
    case ParticipantRole::other: return L("meeting.role.other");
    case ParticipantRole::interpreter: return L("meeting.role.interpreter");
    // A custom role has no name of its own here; like unassigned, it shows the default label.
    case ParticipantRole::unassigned:
    case ParticipantRole::custom: break;
    }
    return m_defaultLabel;
}
