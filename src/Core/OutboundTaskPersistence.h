#pragma once
#include "Core/OutboundTaskListEncoder.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

class OutboundTaskStore;

// The stored form of the call task list: read at launch (an unreadable list is kept aside rather
// than written over, a list with texts over their bounds is cut once), written whole after every
// change (only past the list's runaway bound do whole tasks go, the oldest finished first). Part of
// OutboundTaskStore.
class OutboundTaskPersistence {
public:
    explicit OutboundTaskPersistence(OutboundTaskStore &owner);

    // Reads the stored list into the store.
    void load();
    // Writes the store's list.
    void save();
    // Logs, once per task, which of its call texts were cut to their bounds.
    void noteCut(const QUuid &id, const QStringList &fields);
    QString asidePath() const { return m_asidePath; }

private:
    void keepAside(const QByteArray &stored);

    OutboundTaskStore &m_owner;
    QString m_asidePath;
    QSet<QUuid> m_cutLogged;
    OutboundTaskListEncoder m_encoder;
};
