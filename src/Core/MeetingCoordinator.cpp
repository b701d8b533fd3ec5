#include "Core/MeetingCoordinator.h"

#include "App/AppNotifications.h"
#include "App/AppState.h"
#include "App/DebugLog.h"
#include "Core/MeetingStore.h"
#include "Models/MeetingDocument.h"
#include "Network/AuthedRequester.h"
#include "Network/MeetingHistoryEndpoint.h"
#include "Platform/NotificationCenter.h"
#include "Utilities/CancellableSleep.h"
#include "Utilities/L10n.h"

#include <exception>

namespace {

// The error's own text for the log; it never carries an address or a credential.
QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

MeetingCoordinator::MeetingCoordinator(QObject *parent)
    : QObject(parent)
{
}

MeetingCoordinator::~MeetingCoordinator() = default;

void MeetingCoordinator::observeAuthLifecycle()
{
    // The coordinator is the observers' context: once it is gone they are dropped, so a
    // notification never reaches a released coordinator.
    auto reload = [self = QPointer<MeetingCoordinator>(this)](const QVariant &) {
        // Reloaded from the event loop, after whoever posted the notification has finished.
        QMetaObject::invokeMethod(
            self, [self] {
                if (self)
                    self->reloadHistoryForCurrentUser();
            },
            Qt::QueuedConnection);
    };
    NotificationCenter::defaultCenter().addObserver(talwenUserSignedOut, this, reload);
    NotificationCenter::defaultCenter().addObserver(talwenUserSignedIn, this, reload);
}

void MeetingCoordinator::bind(AppState *appState, QObject *authSession)
{
    m_appState = appState;
    m_authSession = qobject_cast<AuthedRequester *>(authSession);
    reloadHistoryForCurrentUser();
}

QString MeetingCoordinator::currentUserId() const
{
    return m_appState ? m_appState->userKey() : AppState::anonymousUserId();
}

bool MeetingCoordinator::isSignedIn() const
{
    return m_authSession && m_authSession->isSignedIn();
}

void MeetingCoordinator::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void MeetingCoordinator::setCurrentMeeting(MeetingDocument *meeting)
{
    if (m_currentMeeting == meeting)
        return;
    MeetingDocument *previous = std::exchange(m_currentMeeting, meeting);
    if (meeting)
        meeting->setParent(this);
    Q_EMIT currentMeetingChanged();
    releaseIfUnreferenced(previous);
}

void MeetingCoordinator::setHistory(QList<MeetingDocument *> history)
{
    for (MeetingDocument *meeting : history)
        meeting->setParent(this);
    const QList<MeetingDocument *> previous = std::exchange(m_history, std::move(history));
    Q_EMIT historyChanged();
    for (MeetingDocument *meeting : previous)
        releaseIfUnreferenced(meeting);
}

void MeetingCoordinator::releaseIfUnreferenced(MeetingDocument *meeting)
{
    if (meeting && meeting != m_currentMeeting && !m_history.contains(meeting))
        meeting->deleteLater();
}

void MeetingCoordinator::setStopReason(const std::optional<StopReason> &reason)
{
    if (m_stopReason == reason)
        return;
    m_stopReason = reason;
    Q_EMIT stopReasonChanged();
}

void MeetingCoordinator::setInlineError(const std::optional<QString> &error)
{
    if (m_inlineError == error)
        return;
    m_inlineError = error;
    Q_EMIT inlineErrorChanged();
}

void MeetingCoordinator::reloadHistoryForCurrentUser()
{
    const QString userId = currentUserId();
    setHistory(MeetingStore::loadAll(userId));
    // A cloud list still on its way belongs to an earlier reload and must not replace this one.
    const std::uint64_t generation = ++m_reloadGeneration;
    if (isSignedIn())
        fetchCloudHistory(generation, userId, m_authSession);
}

QCoro::Task<> MeetingCoordinator::fetchCloudHistory(std::uint64_t generation, QString userId,
                                                    QPointer<AuthedRequester> session)
{
    QPointer<MeetingCoordinator> self(this);
    QList<MeetingHistoryEndpoint::ListItem> items;
    try {
        if (!session)
            co_return;
        items = co_await MeetingHistoryEndpoint::list(session.data(), 1, 50);
    } catch (...) {
        vlog(QStringLiteral("MeetingCoordinator: cloud history fetch failed (%1) — keeping local snapshot")
                 .arg(describe(std::current_exception())));
        co_return;
    }
    if (!self)
        co_return;
    // The user signed out, another one signed in, or a newer reload began meanwhile.
    if (generation != m_reloadGeneration || !isSignedIn() || currentUserId() != userId)
        co_return;

    // A cloud meeting already in the history keeps its document, and with it its file and the
    // turns it has loaded; the others get new documents.
    QList<MeetingDocument *> documents;
    QSet<MeetingDocument *> reused;
    for (const MeetingHistoryEndpoint::ListItem &item : items) {
        MeetingDocument *existing = nullptr;
        for (MeetingDocument *candidate : std::as_const(m_history)) {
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
    setHistory(documents);
    for (MeetingDocument *meeting : documents)
        MeetingStore::save(*meeting, userId);
}

void MeetingCoordinator::openForReview(MeetingDocument *meeting)
{
    if (m_state != State::idle || !meeting)
        return;
    setCurrentMeeting(meeting);
    setStopReason(std::nullopt);
    setState(State::ended);
    ensureSegmentsLoaded(meeting);
}

void MeetingCoordinator::dismissReview()
{
    if (m_state != State::ended)
        return;
    setCurrentMeeting(nullptr);
    setStopReason(std::nullopt);
    setState(State::idle);
}

void MeetingCoordinator::ensureSegmentsLoaded(MeetingDocument *meeting)
{
    if (!meeting || !meeting->segments().isEmpty() || !meeting->serverId() || !isSignedIn())
        return;
    // Opening the meeting again while its detail is on the way does not ask twice.
    if (m_segmentsLoading.contains(meeting->id()))
        return;
    m_segmentsLoading.insert(meeting->id());
    loadSegments(meeting, m_authSession, *meeting->serverId(), currentUserId());
}

QCoro::Task<> MeetingCoordinator::loadSegments(QPointer<MeetingDocument> meeting, QPointer<AuthedRequester> session,
                                               QString serverId, QString userId)
{
    QPointer<MeetingCoordinator> self(this);
    const QUuid key = meeting ? meeting->id() : QUuid();
    std::optional<MeetingHistoryEndpoint::DetailResponse> detail;
    try {
        if (session)
            detail = co_await MeetingHistoryEndpoint::detail(session.data(), serverId);
    } catch (...) {
    }
    if (self)
        m_segmentsLoading.remove(key);
    if (!detail) {
        if (self) {
            setInlineError(L("meeting.error.fetch_detail"));
            scheduleErrorAutoClear();
        }
        co_return;
    }
    if (!meeting)
        co_return;
    MeetingHistoryEndpoint::hydrate(*meeting, *detail);
    MeetingStore::save(*meeting, userId);
}

void MeetingCoordinator::uploadToCloudIfPossible(MeetingDocument *meeting, const QString &userId)
{
    if (!meeting || !isSignedIn())
        return;
    upload(meeting, m_authSession, userId);
}

QCoro::Task<> MeetingCoordinator::upload(QPointer<MeetingDocument> meeting, QPointer<AuthedRequester> session,
                                         QString userId)
{
    if (!meeting || !session)
        co_return;
    const MeetingHistoryEndpoint::UploadBody body = MeetingHistoryEndpoint::makeUploadBody(meeting->toSnapshot());
    MeetingHistoryEndpoint::UploadResponse response;
    try {
        response = co_await MeetingHistoryEndpoint::upload(session.data(), body);
    } catch (...) {
        vlog(QStringLiteral("MeetingCoordinator: cloud upload failed (%1) — meeting stays local-only")
                 .arg(describe(std::current_exception())));
        co_return;
    }
    if (!meeting || meeting->serverId() == response.id)
        co_return;
    meeting->setServerId(response.id);
    MeetingStore::save(*meeting, userId);
}

void MeetingCoordinator::scheduleErrorAutoClear()
{
    clearErrorLater();
}

QCoro::Task<> MeetingCoordinator::clearErrorLater()
{
    QPointer<MeetingCoordinator> self(this);
    co_await sleepFor(m_errorAutoClearDelay);
    if (self && self->m_inlineError)
        self->setInlineError(std::nullopt);
}
