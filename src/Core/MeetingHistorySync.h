#pragma once
#include "Network/MeetingHistoryEndpoint.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <cstdint>

class AuthSession;
class MeetingCoordinator;
class MeetingDocument;

// The meeting history of the current user and its cloud copies: the stored meetings at once, the
// cloud list in their place when it comes (for the same user, from the latest reload), the turns
// of a cloud meeting when it is opened, and the upload of a meeting that has ended. Part of
// MeetingCoordinator, which holds the list itself.
class MeetingHistorySync {
public:
    explicit MeetingHistorySync(MeetingCoordinator &owner);

    void reloadForCurrentUser();
    // Loads the turns of a cloud meeting that has none, once at a time.
    void ensureSegmentsLoaded(MeetingDocument *meeting);
    // Sends an ended meeting to the cloud history when signed in.
    void uploadIfPossible(MeetingDocument *meeting, const QString &userId);

private:
    QCoro::Task<> fetchCloudHistory(std::uint64_t generation, QString userId, QPointer<AuthSession> session);
    // The cloud list as documents: a meeting already in `history` keeps its document, and with it
    // its file and the turns it has loaded.
    static QList<MeetingDocument *> documentsFor(const QList<MeetingHistoryEndpoint::ListItem> &items,
                                                 const QList<MeetingDocument *> &history);
    QCoro::Task<> loadSegments(QPointer<MeetingDocument> meeting, QPointer<AuthSession> session, QString serverId,
                               QString userId);
    static QCoro::Task<> upload(QPointer<MeetingDocument> meeting, QPointer<AuthSession> session, QString userId);

    MeetingCoordinator &m_owner;
    std::uint64_t m_reloadGeneration = 0;
    QSet<QUuid> m_segmentsLoading;
};
