/*
 * Keeps the owner's meeting history in step with the local files and the cloud. A reload shows the
 * stored meetings at once and, when signed in, starts a cloud fetch tagged with a generation
 * number. The fetch replaces the list only if that number, the sign-in and the user id are
 * unchanged when it returns. Opening a cloud meeting with no turns fetches its detail once,
 * tracked by meeting id. An ended meeting is uploaded and its server id saved. Each coroutine
 * holds QPointers, so an owner, session or meeting gone during a request ends it quietly.
 */
#include "Core/MeetingHistorySync.h"

#include "Auth/AuthSession.h"
#include "Core/MeetingCoordinator.h"
#include "Core/MeetingStore.h"
#include "Models/MeetingDocument.h"
#include "Utilities/DebugLog.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedError.h"

MeetingHistorySync::MeetingHistorySync(MeetingCoordinator &owner)
    : m_owner(owner)
{
}

void MeetingHistorySync::reloadForCurrentUser()
{
    // The id is read once and handed to the fetch, which compares it with the current one when the
    // answer comes.
    const QString userId = m_owner.currentUserId();
    m_owner.setHistory(MeetingStore::loadAll(userId));
    // A cloud list still on its way belongs to an earlier reload and must not replace this one.
    const std::uint64_t generation = ++m_reloadGeneration;
    if (m_owner.isSignedIn())
        fetchCloudHistory(generation, userId, m_owner.m_authSession);
}

QCoro::Task<> MeetingHistorySync::fetchCloudHistory(std::uint64_t generation, QString userId,
                                                    QPointer<AuthSession> session)
{
    // The coroutine can outlive the coordinator; the QPointer lets the code after the await see
    // that.
    QPointer<MeetingCoordinator> owner(&m_owner);
    QList<MeetingHistoryEndpoint::ListItem> items;
    try {
        if (!session)
            co_return;
        items = co_await MeetingHistoryEndpoint::list(session.data(), 1, 50);
    } catch (...) {
        // The failure is only logged: the local list loaded by the reload stays on screen.
        vlog(QStringLiteral("MeetingCoordinator: cloud history fetch failed (%1) — keeping local snapshot")
                 .arg(describeError(std::current_exception())));
        co_return;
    }
    // The generation counter and the history belong to the owner's side, so they are read only
    // once the owner is known to be alive.
    if (!owner)
        co_return;
    // The user signed out, another one signed in, or a newer reload began meanwhile.
    if (generation != m_reloadGeneration || !owner->isSignedIn() || owner->currentUserId() != userId)
        co_return;
    // Built against the history on screen, so meetings already listed keep their documents and the
    // turns they loaded.
    const QList<MeetingDocument *> documents = documentsFor(items, owner->m_history);
    owner->setHistory(documents);
    // Each listed meeting is written to the user's folder, so the next reload shows the cloud list
    // before any fetch answers.
    for (MeetingDocument *meeting : documents)
        MeetingStore::save(*meeting, userId);
}

QList<MeetingDocument *> MeetingHistorySync::documentsFor(const QList<MeetingHistoryEndpoint::ListItem> &items,
                                                         const QList<MeetingDocument *> &history)
{
    QList<MeetingDocument *> documents;
    QSet<MeetingDocument *> reused;
    // Example: history holds two documents with server id A and the list names A three times; the
    // first two items reuse them and the third gets a new document, since `reused` keeps one
    // document from standing for two items.
    for (const MeetingHistoryEndpoint::ListItem &item : items) {
        MeetingDocument *existing = nullptr;
        for (MeetingDocument *candidate : history) {
            if (candidate->serverId() == item.id && !reused.contains(candidate)) {
                existing = candidate;
                break;
            }
        }
        if (existing) {
            MeetingHistoryEndpoint::applyListItem(*existing, item);
            reused.insert(existing);
            documents.append(existing);
        } else {
            documents.append(MeetingHistoryEndpoint::documentFromList(item));
        }
    }
    return documents;
}

void MeetingHistorySync::ensureSegmentsLoaded(MeetingDocument *meeting)
{
    // Nothing to do for a meeting that already has turns, one that is only local (no server id),
    // or when signed out.
    if (!meeting || !meeting->segments().isEmpty() || !meeting->serverId() || !m_owner.isSignedIn())
        return;
    // Opening the meeting again while its detail is on the way does not ask twice.
    if (m_segmentsLoading.contains(meeting->id()))
        return;
    m_segmentsLoading.insert(meeting->id());
    loadSegments(meeting, m_owner.m_authSession, *meeting->serverId(), m_owner.currentUserId());
}

QCoro::Task<> MeetingHistorySync::loadSegments(QPointer<MeetingDocument> meeting, QPointer<AuthSession> session,
                                               QString serverId, QString userId)
{
    QPointer<MeetingCoordinator> owner(&m_owner);
    // Read before the await: afterwards the meeting may be gone, and the key is still needed to
    // clear its loading mark.
    const QUuid key = meeting ? meeting->id() : QUuid();
    std::optional<MeetingHistoryEndpoint::DetailResponse> detail;
    try {
        if (session)
            detail = co_await MeetingHistoryEndpoint::detail(session.data(), serverId);
    } catch (...) {
    }
    // The mark is cleared on success and failure alike, so a later opening can try again; it is
    // touched only while the owner, whose part this is, exists.
    if (owner)
        m_segmentsLoading.remove(key);
    // A missing session and a failed request both end here with the same transient error.
    if (!detail) {
        if (owner)
            owner->showTransientError(L("meeting.error.fetch_detail"));
        co_return;
    }
    if (!meeting)
        co_return;
    // Fills the meeting from the detail, then stores it so the turns need not be fetched again.
    MeetingHistoryEndpoint::hydrate(*meeting, *detail);
    MeetingStore::save(*meeting, userId);
}

void MeetingHistorySync::uploadIfPossible(MeetingDocument *meeting, const QString &userId)
{
    if (!meeting || !m_owner.isSignedIn())
        return;
    upload(meeting, m_owner.m_authSession, userId);
}

QCoro::Task<> MeetingHistorySync::upload(QPointer<MeetingDocument> meeting, QPointer<AuthSession> session,
                                         QString userId)
{
    // Static and given only guarded pointers, so it holds nothing of the coordinator across the
    // await.
    if (!meeting || !session)
        co_return;
    const MeetingHistoryEndpoint::UploadBody body = MeetingHistoryEndpoint::makeUploadBody(meeting->toSnapshot());
    MeetingHistoryEndpoint::UploadResponse response;
    try {
        response = co_await MeetingHistoryEndpoint::upload(session.data(), body);
    } catch (...) {
        vlog(QStringLiteral("MeetingCoordinator: cloud upload failed (%1) — meeting stays local-only")
                 .arg(describeError(std::current_exception())));
        co_return;
    }
    // The meeting may have been destroyed during the request; an unchanged server id needs no new
    // file.
    if (!meeting || meeting->serverId() == response.id)
        co_return;
    meeting->setServerId(response.id);
    MeetingStore::save(*meeting, userId);
}
