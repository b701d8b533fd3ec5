#pragma once
#include "Models/BubblePalette.h"
#include "Models/ParticipantRole.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// One speaker of a meeting as the recognition service tells them apart. Owned by its document.
class Participant : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid id READ id CONSTANT)
    Q_PROPERTY(QString speakerId READ speakerId CONSTANT)
    Q_PROPERTY(QString defaultLabel READ defaultLabel CONSTANT)
    Q_PROPERTY(QString displayLabel READ displayLabel NOTIFY displayLabelChanged)
public:
    // A new speaker: fresh id, no custom label, role unassigned.
    Participant(QString speakerId, QString defaultLabel, BubblePalette palette, QObject *parent = nullptr);
    // A stored speaker, keeping its id.
    Participant(QUuid id, QString speakerId, QString defaultLabel, BubblePalette palette,
                QObject *parent = nullptr);

    QUuid id() const { return m_id; }
    QString speakerId() const { return m_speakerId; }
    QString defaultLabel() const { return m_defaultLabel; }

    std::optional<QString> customLabel() const { return m_customLabel; }
    void setCustomLabel(const std::optional<QString> &label);
    ParticipantRole role() const { return m_role; }
    void setRole(ParticipantRole role);
    BubblePalette palette() const { return m_palette; }
    void setPalette(BubblePalette palette);

    // The custom label when present and not empty, else the role's name, else the letter.
    QString displayLabel() const;

Q_SIGNALS:
    void customLabelChanged();
    void roleChanged();
    void paletteChanged();
    void displayLabelChanged();

private:
    const QUuid m_id;
    const QString m_speakerId;
    const QString m_defaultLabel;
    std::optional<QString> m_customLabel;
    ParticipantRole m_role = ParticipantRole::unassigned;
    BubblePalette m_palette;
};
