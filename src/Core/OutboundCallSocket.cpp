/*
 * Turns the event WebSocket of one outbound call into changes of its task in the store. connect()
 * opens a QWebSocket and wires its signals. Each text or UTF-8 binary message goes to handle(),
 * which parses it, rearms the inactivity watchdog and dispatches on "type" to one handler. Each
 * handler fetches a copy of the task through currentTask(), changes it and writes it back with
 * store(). detachConnection() is shared by disconnect(), stopReading() and the destructor, and its
 * m_closed flag turns every later event, timer and connect() into a no-op. A call_complete seen
 * before the "ended" status stops that status from failing the task.
 */
#include "Core/OutboundCallSocket.h"

#include "Utilities/Graphemes.h"
#include "Utilities/DebugLog.h"
#include "Core/CallSocketSupport.h"
#include "Core/OutboundTaskStore.h"
#include "Network/CallSocketAddress.h"
#include "Network/OutboundEndpoint.h"
#include "Network/URLError.h"
#include "Network/UrlBuilder.h"
#include "Core/WebSocketLimits.h"
#include "Utilities/BuildSettings.h"
#include "Utilities/CancellableSleep.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>
#include <QTimer>
#include <QVariant>
#include <QWebSocket>

#include <cmath>
#include <set>
#include <utility>

namespace {

using Status = OutboundTask::Status;

// The failure reason used when the watchdog fires; markFailedIfStillCalling puts it into the
// summary only when the task has none yet.
const QString kWatchdogReason =
    QStringLiteral("通话超时：") + QStringLiteral("45")
    + QStringLiteral(" 秒内后端没有任何响应。可能是 Telnyx 回调通路中断（如 ngrok 隧道关闭）。");

// Members of an event: a member of another JSON type counts as absent.
std::optional<QString> stringMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // An absent key yields Undefined, which is not a string, so a missing member and a member of
    // the wrong type read the same.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// An array member whose elements all have the given type; absent otherwise.
std::optional<QJsonArray> arrayMember(const QJsonObject &object, const QString &key, QJsonValue::Type elementType)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    // One element of the wrong type rejects the whole array, so ["a", 1] read for String is absent
    // rather than ["a"]. An empty array passes, so callers test isEmpty themselves.
    for (const QJsonValue &element : array) {
        if (element.type() != elementType)
            return std::nullopt;
    }
    return array;
}

QString firstCharacters(const QString &text, int count)
{
    // Used only to shorten the logged summary of call_complete to 80; how the cut is counted is
    // left to Graphemes::prefix.
    return Graphemes::prefix(text, count);
}

// The names of the members of the top-level object's member `member` (itself an object), in the
// order the sender wrote them. QJsonObject keeps its keys sorted, and the collected facts of a
// call read best in the order the backend chose. Absent when the text cannot be followed (the
// caller then falls back to the sorted order).
class MemberOrderScanner {
public:
    // Keeps a reference, not a copy: the bytes must outlive the scanner, which holds in
    // collectedFacts, where the scanner lives for one expression.
    explicit MemberOrderScanner(const QByteArray &json) : m_json(json) {}

    // Walks only the top-level object. It returns absent on any syntax it cannot follow, and also
    // when the member is missing or is not an object, because found starts empty. Either way the
    // caller keeps the parser's sorted keys.
    std::optional<QStringList> keysOf(const QString &member)
    {
        std::optional<QStringList> found;
        skipSpace();
        if (!take('{'))
            return std::nullopt;
        skipSpace();
        if (take('}'))
            return found;
        for (;;) {
            skipSpace();
            const auto key = string();
            if (!key)
                return std::nullopt;
            skipSpace();
            if (!take(':'))
                return std::nullopt;
            skipSpace();
            // Only a member whose value begins with '{' is scanned for keys; a member of the same
            // name holding another type is skipped like any other value.
            if (*key == member && peek() == '{') {
                // A repeated member: the parser keeps the last one, and so does this.
                found = objectKeys();
                if (!found)
                    return std::nullopt;
            } else if (!skipValue()) {
                return std::nullopt;
            }
            skipSpace();
            if (take(','))
                continue;
            if (take('}'))
                return found;
            return std::nullopt;
        }
    }

private:
    // Past the end this yields '\0', so take() and the loops stop there without indexing beyond
    // the array.
    char peek() const { return m_pos < m_json.size() ? m_json.at(m_pos) : '\0'; }
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    void skipSpace()
    {
        // Only the four JSON whitespace characters; anything else ends the run and is left for
        // take() or a failed match.
        while (m_pos < m_json.size() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_pos;
    }

    // The raw extent of a string token, escapes included.
    bool skipString()
    {
        if (!take('"'))
            return false;
        while (m_pos < m_json.size()) {
            const char c = m_json.at(m_pos++);
            // A backslash skips the next byte, so \" does not end the token. A backslash as the
            // last byte leaves m_pos one past the end, which peek() and the size checks still
            // treat as the end.
            if (c == '\\')
                ++m_pos;
            else if (c == '"')
                return true;
        }
        return false;
    }

    // A string token decoded by the JSON parser itself, so escapes read exactly as it reads them.
    std::optional<QString> string()
    {
        const qsizetype start = m_pos;
        if (!skipString())
            return std::nullopt;
        const QByteArray wrapped = '[' + m_json.mid(start, m_pos - start) + ']';
        const QJsonDocument document = QJsonDocument::fromJson(wrapped);
        if (!document.isArray() || !document.array().at(0).isString())
            return std::nullopt;
        return document.array().at(0).toString();
    }

    bool skipValue()
    {
        if (peek() == '"')
            return skipString();
        // Depth counts both bracket kinds together without matching them. Strings are skipped
        // whole, so in {"a":[1,"}"]} the quoted brace does not lower the depth.
        if (peek() == '{' || peek() == '[') {
            int depth = 0;
            while (m_pos < m_json.size()) {
                const char c = peek();
                if (c == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                ++m_pos;
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    return true;
            }
            return false;
        }
        const qsizetype start = m_pos;
        // A scalar is taken as any nonempty run up to a delimiter, without checking it is a valid
        // literal; the key-set comparison in collectedFacts catches text the parser read
        // differently.
        while (m_pos < m_json.size() && !QByteArrayView(",}] \t\r\n").contains(peek()))
            ++m_pos;
        return m_pos > start;
    }

    std::optional<QStringList> objectKeys()
    {
        QStringList keys;
        // The result is ignored because keysOf called this only after peek() saw '{'.
        take('{');
        skipSpace();
        if (take('}'))
            return keys;
        for (;;) {
            skipSpace();
            const auto key = string();
            if (!key)
                return std::nullopt;
            // A repeated key keeps its first position. This matches QJsonObject, which holds one
            // entry per key, so the key sets can still compare equal.
            if (!keys.contains(*key))
                keys.append(*key);
            skipSpace();
            if (!take(':'))
                return std::nullopt;
            skipSpace();
            if (!skipValue())
                return std::nullopt;
            skipSpace();
            if (take(','))
                continue;
            if (take('}'))
                return keys;
            return std::nullopt;
        }
    }

    const QByteArray &m_json;
    qsizetype m_pos = 0;
};

// A collected fact's value as text: a string as it is, a number in decimal, anything else in its
// JSON form.
QString factText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // A value reported as LongLong prints as an integer. Others use the shortest form that
        // reads back as the same double, so 0.1 prints "0.1" rather than "0.10000000000000001".
        if (value.toVariant().typeId() == QMetaType::LongLong)
            return QString::number(value.toInteger());
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined:
        // Undefined cannot come from collectedFacts, whose keys come from the object itself; it
        // falls through to an empty text.
        break;
    }
    return {};
}

QList<OutboundTask::InfoField> collectedFacts(const QJsonObject &info, const QByteArray &utf8)
{
    // The scanned order is used only when its key set equals the parser's. For {"name":…,"age":…},
    // keys() gives age, name and the scan gives name, age; the sets match, so name comes first.
    // Any mismatch keeps the sorted order.
    QStringList keys = info.keys();
    if (const auto ordered = MemberOrderScanner(utf8).keysOf(QStringLiteral("collected_info"))) {
        const std::set<QString> scanned(ordered->begin(), ordered->end());
        const std::set<QString> parsed(keys.begin(), keys.end());
        if (scanned == parsed)
            keys = *ordered;
    }
    QList<OutboundTask::InfoField> fields;
    for (const QString &key : std::as_const(keys))
        fields.append({key, factText(info.value(key))});
    return fields;
}

std::optional<OutboundTask::Turn> turnFrom(const QJsonObject &element, ReferenceDate at)
{
    OutboundTask::Turn turn;
    // Only role "user" is the callee; any other role, or none, is the AI.
    turn.speaker = stringMember(element, QStringLiteral("role")) == QStringLiteral("user") ? OutboundTask::Speaker::callee
                                                                                          : OutboundTask::Speaker::ai;
    // "content" is preferred to "text". A present but empty "content" hides "text", so that turn
    // is dropped by the emptiness check below.
    if (const auto content = stringMember(element, QStringLiteral("content")))
        turn.text = *content;
    else if (const auto text = stringMember(element, QStringLiteral("text")))
        turn.text = *text;
    if (turn.text.isEmpty())
        return std::nullopt;
    if (const auto translated = stringMember(element, QStringLiteral("text_translated")); translated && !translated->isEmpty())
        turn.textTranslated = *translated;
    // Every turn of one report gets the same time, the one handleCallComplete passes in.
    turn.at = at;
    return turn;
}

int severity(Status status)
{
    // Ranks the five outcome statuses from done (0) to failed (4). pending, calling and cancelled
    // get -1, so any known audit grade outranks them in handleCallAudit.
    switch (status) {
    case Status::done:
        return 0;
    case Status::uncertain:
        return 1;
    case Status::partial:
        return 2;
    case Status::needsDecision:
        return 3;
    case Status::failed:
        return 4;
    case Status::pending:
    case Status::calling:
    case Status::cancelled:
        break;
    }
    return -1;
}

// The whole seconds of an event's "duration". A value beyond 64 bits has no whole number of
// seconds: it counts as absent, like a duration that is not a number.
std::optional<qint64> wholeSeconds(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double seconds = value.toDouble();
    // Converting a double outside qint64's range is undefined, so the bounds are ±2^63. The upper
    // bound is exclusive because 2^63 itself does not fit. NaN and infinities are rejected first.
    if (!std::isfinite(seconds) || seconds >= 9223372036854775808.0 || seconds < -9223372036854775808.0)
        return std::nullopt;
    // Truncates toward zero: 12.9 gives 12 and -0.5 gives 0.
    return qint64(std::trunc(seconds));
}

} // namespace

std::shared_ptr<OutboundCallSocket> OutboundCallSocket::create(QString callId, QUuid taskId, OutboundTaskStore *store)
{
    // Default Options give the 45 s limit; the constructor fills in the timers.
    return create(std::move(callId), taskId, store, Options{});
}

std::shared_ptr<OutboundCallSocket> OutboundCallSocket::create(QString callId, QUuid taskId, OutboundTaskStore *store,
                                                               Options options)
{
    // The deleter defers destruction to the event loop, so dropping the last owner inside one of
    // this object's own signal handlers does not free it mid-call. Deletion therefore needs a
    // running event loop.
    return std::shared_ptr<OutboundCallSocket>(
        new OutboundCallSocket(std::move(callId), taskId, store, std::move(options)),
        [](OutboundCallSocket *socket) { socket->deleteLater(); });
}

OutboundCallSocket::OutboundCallSocket(QString callId, QUuid taskId, OutboundTaskStore *store, Options options)
    : m_callId(std::move(callId))
    , m_taskId(taskId)
    , m_store(store)
    , m_options(std::move(options))
{
    // Without injected timers the watchdog runs on Qt timers.
    if (!m_options.timers)
        m_options.timers = TimerSource::qt();
    // Every socket hears when reading stops for the application. Using this as the context drops
    // the connection when this object is destroyed.
    QObject::connect(&CallSocketReading::shared(), &CallSocketReading::readingStopped, this,
                     &OutboundCallSocket::stopReading);
}

OutboundCallSocket::~OutboundCallSocket()
{
    // Set first so any handler or timer still reaching this object does nothing. The stop request
    // wakes pending untilOpen waiters.
    m_closed = true;
    m_watchdog.reset();
    m_openWaiters.request_stop();
    if (m_webSocket) {
        // Signals are cut before the close, so onDisconnected cannot run on an object being
        // destroyed.
        QObject::disconnect(m_webSocket, nullptr, this, nullptr);
        closeAndReleaseCallSocket(m_webSocket);
        m_webSocket = nullptr;
    }
}

std::optional<QUrl> OutboundCallSocket::eventAddress(const QUrl &baseURL, const QString &callId)
{
    // The backend's own ids need no encoding; one that would is not one of its ids.
    if (UrlBuilder::segment(callId) != callId)
        return std::nullopt;
    return CallSocketAddress::make(baseURL, QStringLiteral("ws"), callId);
}

QString OutboundCallSocket::logPrefix() const { return QStringLiteral("OutboundCallSocket[") + m_callId + QStringLiteral("]"); }

void OutboundCallSocket::connect()
{
    // Repeated calls do nothing, and because closed is final, a socket that was ever closed cannot
    // reopen.
    if (m_webSocket || m_closed)
        return;
    // If reading has already stopped, it closes itself the quiet way instead of dialling.
    if (CallSocketReading::shared().stopped()) {
        stopReading();
        return;
    }
    const auto address = eventAddress(OutboundEndpoint::baseURL(), m_callId);
    if (!address) {
        // An unusable address fails a task still pending or calling. disconnect() then tells the
        // store to forget this socket.
        markFailedIfStillCalling(URLError(URLError::Code::badURL).errorDescription());
        disconnect();
        return;
    }
    // Created without a parent. It is released through detachConnection() or the destructor, each
    // handing it to a CallSocketSupport function.
    m_webSocket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest);
    WebSocketLimits::apply(m_webSocket, logPrefix());
    QObject::connect(m_webSocket, &QWebSocket::connected, this, [this] {
        m_open = true;
        releaseOpenWaiters();
    });
    QObject::connect(m_webSocket, &QWebSocket::textMessageReceived, this, &OutboundCallSocket::onTextMessage);
    QObject::connect(m_webSocket, &QWebSocket::binaryMessageReceived, this, &OutboundCallSocket::onBinaryMessage);
    // Errors and a drop both end in receiveFailed. Because detachConnection() cuts all signals on
    // the first one, the second never arrives.
    QObject::connect(m_webSocket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, &OutboundCallSocket::onConnectionError);
    QObject::connect(m_webSocket, &QWebSocket::disconnected, this, &OutboundCallSocket::onDisconnected);
    m_webSocket->open(*address);
    // Armed at open, so a connection that never delivers a message also fails after the limit.
    armWatchdog();
}

void OutboundCallSocket::stopReading()
{
    // The application quits: the task keeps its state (a call still running is watched again at
    // the next start), nothing more is read, and the watchdog does not fail the call meanwhile.
    if (QWebSocket *webSocket = detachConnection())
        dropCallSocket(webSocket);
}

QWebSocket *OutboundCallSocket::detachConnection()
{
    // m_closed is set before waiters are released, so an untilOpen caller resuming afterwards sees
    // the socket closed.
    m_closed = true;
    m_watchdog.reset();
    releaseOpenWaiters();
    QWebSocket *webSocket = std::exchange(m_webSocket, nullptr);
    if (webSocket)
        QObject::disconnect(webSocket, nullptr, this, nullptr);
    return webSocket;
}

void OutboundCallSocket::disconnect()
{
    // Read before detachConnection() sets m_closed. Only the first close of this object reaches
    // forgetSocket, and a destroyed store is skipped because m_store is a QPointer.
    const bool wasClosed = m_closed;
    if (QWebSocket *webSocket = detachConnection())
        closeAndReleaseCallSocket(webSocket);
    // A socket that closes itself is forgotten by the store too; when the store closed it, it
    // has forgotten it already.
    if (!wasClosed && m_store)
        m_store->forgetSocket(m_taskId, this);
}

QCoro::Task<> OutboundCallSocket::untilOpen(std::chrono::milliseconds limit)
{
    // Returns at once when open or closed. Otherwise it waits up to limit or until connected,
    // detachConnection() or the destructor triggers the stop source. It does not say which
    // happened, so callers check state afterwards.
    if (m_open || m_closed)
        co_return;
    // Only the token is used after the wait: the socket may be gone by then.
    const std::stop_token token = m_openWaiters.get_token();
    co_await sleepFor(limit, token);
}

void OutboundCallSocket::releaseOpenWaiters() { m_openWaiters.request_stop(); }

void OutboundCallSocket::onTextMessage(const QString &text) { handle(text.toUtf8()); }

void OutboundCallSocket::onBinaryMessage(const QByteArray &data)
{
    // Stateless decoding: each frame must be complete UTF-8. Invalid bytes become an empty array,
    // which fails parsing in handle() and so does not rearm the watchdog.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    handle(utf8.hasError() ? QByteArray() : text.toUtf8());
}

void OutboundCallSocket::onConnectionError(QAbstractSocket::SocketError error) { receiveFailed(callSocketErrorText(error)); }

void OutboundCallSocket::onDisconnected()
{
    receiveFailed(URLError(URLError::Code::networkConnectionLost).errorDescription());
}

void OutboundCallSocket::receiveFailed(const QString &reason)
{
    // A failure after a deliberate close does not touch the task; disconnect() is still called and
    // is harmless when repeated.
    if (!m_closed)
        markFailedIfStillCalling(reason);
    disconnect();
}

void OutboundCallSocket::handle(const QByteArray &utf8)
{
    // A message still in hand when the socket closed belongs to a call nobody watches any more.
    if (m_closed)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    // Only a well-formed JSON object rearms the watchdog. One with an unknown or absent type
    // rearms it but changes nothing.
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        armWatchdog();
        const QJsonObject event = document.object();
        const QJsonValue typeValue = event.value(QStringLiteral("type"));
        const QString type = typeValue.isString() ? typeValue.toString() : QString();
        if (type == QLatin1String("status"))
            handleStatus(event);
        else if (type == QLatin1String("progress"))
            handleProgress(event);
        else if (type == QLatin1String("call_complete"))
            handleCallComplete(event, utf8);
        else if (type == QLatin1String("call_audit"))
            handleCallAudit(event);
        else if (type == QLatin1String("report_ready"))
            handleReportReady(event);
        else if (type == QLatin1String("call_failed"))
            handleCallFailed(event);
        else if (type == QLatin1String("error"))
            handleError(event);
    }
    // Emitted for every message that reaches this point, including malformed ones and those whose
    // handler just closed the socket.
    Q_EMIT messageHandled();
}

void OutboundCallSocket::armWatchdog()
{
    // The previous handle is dropped before a new one is made. A closed socket leaves no watchdog
    // behind.
    m_watchdog.reset();
    if (m_closed)
        return;
    // The QPointer guards against the timer firing after this object is gone.
    QPointer<OutboundCallSocket> self(this);
    m_watchdog = m_options.timers->after(m_options.inactivityLimit, [self] {
        if (self)
            self->watchdogExpired();
    });
}

void OutboundCallSocket::watchdogExpired()
{
    // Covers a timer that fires after the socket has already closed.
    if (m_closed)
        return;
    markFailedIfStillCalling(kWatchdogReason);
    disconnect();
}

std::optional<OutboundTask> OutboundCallSocket::currentTask() const
{
    if (!m_store)
        return std::nullopt;
    auto task = m_store->task(m_taskId);
    // A task dialled again carries a new call id, so this socket's events stop touching it. The
    // result is a copy, so changes count only once written back with store().
    if (!task || task->callId != m_callId)
        return std::nullopt;
    return task;
}

void OutboundCallSocket::store(const OutboundTask &task)
{
    if (m_store)
        m_store->applyCallEvent(task);
}

void OutboundCallSocket::markFailedIfStillCalling(const QString &reason)
{
    auto task = currentTask();
    if (!task)
        return;
    // Outcomes already reached are kept. Only a task still pending or calling becomes failed.
    if (task->status != Status::pending && task->status != Status::calling)
        return;
    task->status = Status::failed;
    if (!task->summary)
        task->summary = QStringLiteral("通话连接中断：") + reason;
    store(*task);
}

void OutboundCallSocket::handleStatus(const QJsonObject &event)
{
    const QString status = stringMember(event, QStringLiteral("status")).value_or(QString());
    auto task = currentTask();
    if (!task)
        return;
    // m_store is non-null here, because currentTask() returned a task.
    const ReferenceDate now = m_store->now();
    if (status == QLatin1String("connected")) {
        // "connected" and "ringing" only move pending forward. The timestamps are set once, so a
        // repeated "connected" keeps the first time.
        if (task->status == Status::pending)
            task->status = Status::calling;
        if (!task->calledAt)
            task->calledAt = now;
        if (!task->connectedAt)
            task->connectedAt = now;
        store(*task);
        return;
    }
    if (status == QLatin1String("ringing")) {
        if (task->status == Status::pending)
            task->status = Status::calling;
        store(*task);
        return;
    }
    // Any other status except "ended" writes the task back unchanged.
    if (status != QLatin1String("ended")) {
        store(*task);
        return;
    }

    const auto reported = wholeSeconds(event.value(QStringLiteral("duration")));
    const qint64 seconds = reported.value_or(0);
    // The reported duration is written only when the task has none. A missing duration leaves
    // seconds at 0 for the summary.
    if (reported && !task->duration)
        task->duration = double(seconds);
    // A task is failed here only when no call_complete arrived and it is still pending or calling.
    // The summary depends on connectedAt and seconds: a call never connected gets the first text;
    // connected for 30.7 s (30 > 24) gets the second; connected for 10 s gets the third.
    if (!m_sawComplete && (task->status == Status::pending || task->status == Status::calling)) {
        task->status = Status::failed;
        if (!task->summary || task->summary->isEmpty()) {
            const QString n = QString::number(seconds);
            if (!task->connectedAt)
                task->summary = QStringLiteral("通话在 ") + n + QStringLiteral(" 秒后结束，对方未接通（可能没接听，或运营商无法到达该号码）。");
            else if (seconds > 24)
                task->summary = QStringLiteral("通话在 ") + n + QStringLiteral(" 秒后结束，但没有收到结构化的通话报告（AI 在挂断前未调用 end_call）。");
            else
                task->summary = QStringLiteral("通话仅持续 ") + n + QStringLiteral(" 秒，AI 还没来得及说话对方就挂断了。常见原因是 AI 首句响应太慢。");
        }
    }
    // "ended" always stores and closes, whether or not the task was failed.
    store(*task);
    disconnect();
}

void OutboundCallSocket::handleProgress(const QJsonObject &event)
{
    const QString status = stringMember(event, QStringLiteral("status")).value_or(QString());
    const QString details = stringMember(event, QStringLiteral("details")).value_or(QString());
    auto task = currentTask();
    if (!task)
        return;
    // details win over status. When both are absent the progress becomes an empty string.
    task->liveProgress = details.isEmpty() ? status : details;
    store(*task);
}

void OutboundCallSocket::handleCallComplete(const QJsonObject &event, const QByteArray &utf8)
{
    // Set before the task lookup, so even an ignored report keeps the later "ended" status from
    // failing the task.
    m_sawComplete = true;
    const QString outcome = stringMember(event, QStringLiteral("outcome")).value_or(QString());
    const QString summary = stringMember(event, QStringLiteral("summary")).value_or(QString());
    const QString translated = stringMember(event, QStringLiteral("summary_translated")).value_or(QString());
    vlog(logPrefix() + QStringLiteral(" call_complete outcome=") + outcome + QStringLiteral(" summary=")
         + firstCharacters(summary, 80));
    auto task = currentTask();
    if (!task) {
        vlog(logPrefix() + QStringLiteral(" call_complete IGNORED — task ") + OutboundTask::idText(m_taskId)
             + QStringLiteral(" not found in store"));
        return;
    }

    // The summary is replaced even when empty. Any outcome other than the two known ones, or none,
    // fails the task.
    task->summary = summary;
    if (!translated.isEmpty())
        task->summaryTranslated = translated;
    if (outcome == QLatin1String("success"))
        task->status = Status::done;
    else if (outcome == QLatin1String("needs_user_decision"))
        task->status = Status::needsDecision;
    else
        task->status = Status::failed;

    // The optional parts are replaced only when present and nonempty; otherwise the task keeps
    // what it had.
    if (const QJsonValue info = event.value(QStringLiteral("collected_info")); info.isObject() && !info.toObject().isEmpty())
        task->collectedInfo = collectedFacts(info.toObject(), utf8);
    if (const auto tried = arrayMember(event, QStringLiteral("what_i_tried"), QJsonValue::String); tried && !tried->isEmpty()) {
        QList<QString> steps;
        for (const QJsonValue &step : *tried)
            steps.append(step.toString());
        task->whatITried = steps;
    }
    if (const auto question = stringMember(event, QStringLiteral("unresolved_question")); question && !question->isEmpty())
        task->unresolvedQuestion = *question;
    // A transcript with any non-object element is ignored entirely. Elements without text are
    // dropped one by one.
    if (const auto transcript = arrayMember(event, QStringLiteral("transcript"), QJsonValue::Object);
        transcript && !transcript->isEmpty()) {
        const ReferenceDate now = m_store->now();
        QList<OutboundTask::Turn> turns;
        for (const QJsonValue &element : *transcript) {
            if (auto turn = turnFrom(element.toObject(), now))
                turns.append(*turn);
        }
        task->transcript = turns;
    }
    task->liveProgress.reset();
    // The report's status is final, but the socket stays open: the audit and the decision
    // options follow the report on the same connection.
    store(*task);
}

std::optional<OutboundTask::Status> OutboundCallSocket::mapAuditStatus(const QString &text)
{
    if (text == QLatin1String("success"))
        return Status::done;
    if (text == QLatin1String("uncertain"))
        return Status::uncertain;
    if (text == QLatin1String("partial"))
        return Status::partial;
    if (text == QLatin1String("needs_user_decision"))
        return Status::needsDecision;
    if (text == QLatin1String("failed"))
        return Status::failed;
    return std::nullopt;
}

void OutboundCallSocket::handleCallAudit(const QJsonObject &event)
{
    auto task = currentTask();
    if (!task)
        return;

    OutboundTask::AuditVerdict verdict;
    // A missing grade becomes empty text, which maps to no status below. Engagement and evidence
    // quality are kept even when empty.
    verdict.overallStatus = stringMember(event, QStringLiteral("overall_status")).value_or(QString());
    if (auto reason = stringMember(event, QStringLiteral("reason")); reason && !reason->isEmpty())
        verdict.reason = reason;
    verdict.calleeEngagement = stringMember(event, QStringLiteral("callee_engagement"));
    verdict.evidenceQuality = stringMember(event, QStringLiteral("evidence_quality"));
    if (auto action = stringMember(event, QStringLiteral("user_action_needed")); action && !action->isEmpty())
        verdict.userActionNeeded = action;
    // A non-object element discards all items. Items without fact are skipped, and verified falls
    // back to "uncertain" when neither bool nor string.
    if (const auto items = arrayMember(event, QStringLiteral("items"), QJsonValue::Object)) {
        QList<OutboundTask::AuditVerdict::Item> audited;
        for (const QJsonValue &value : *items) {
            const QJsonObject element = value.toObject();
            const auto fact = stringMember(element, QStringLiteral("fact"));
            if (!fact || fact->isEmpty())
                continue;
            OutboundTask::AuditVerdict::Item item;
            item.fact = *fact;
            const QJsonValue verified = element.value(QStringLiteral("verified"));
            if (verified.isBool())
                item.verified = verified.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            else if (verified.isString())
                item.verified = verified.toString();
            else
                item.verified = QStringLiteral("uncertain");
            item.evidence = stringMember(element, QStringLiteral("evidence"));
            audited.append(item);
        }
        if (!audited.isEmpty())
            verdict.items = audited;
    }
    task->audit = verdict;

    const auto mapped = mapAuditStatus(verdict.overallStatus);
    // The grade only makes the status worse and never moves a failed task. A done task (0) graded
    // partial (2) becomes partial, while a partial task graded success stays partial.
    if (mapped && task->status != Status::failed && severity(task->status) < severity(*mapped)) {
        vlog(logPrefix() + QStringLiteral(" audit DOWNGRADED status ") + OutboundTask::statusText(task->status)
             + QStringLiteral(" → ") + OutboundTask::statusText(*mapped));
        task->status = *mapped;
    }
    // A nonempty audit reason replaces the call's summary.
    if (verdict.reason)
        task->summary = verdict.reason;
    store(*task);
}

void OutboundCallSocket::handleReportReady(const QJsonObject &event)
{
    auto task = currentTask();
    if (!task)
        return;
    const auto options = arrayMember(event, QStringLiteral("options"), QJsonValue::Object);
    // Without a valid options array nothing changes. An empty array stores an empty list of
    // choices.
    if (!options)
        return;
    QList<OutboundTask::DecisionOption> choices;
    for (const QJsonValue &value : *options) {
        const QJsonObject element = value.toObject();
        const auto id = stringMember(element, QStringLiteral("id"));
        const auto title = stringMember(element, QStringLiteral("title"));
        // An option needs both id and title; detail stays optional.
        if (!id || !title)
            continue;
        choices.append({*id, *title, stringMember(element, QStringLiteral("detail"))});
    }
    task->decisionOptions = choices;
    store(*task);
}

void OutboundCallSocket::handleCallFailed(const QJsonObject &event)
{
    auto task = currentTask();
    if (!task)
        return;
    const QString status = stringMember(event, QStringLiteral("status")).value_or(QStringLiteral("failed"));
    QString explanation;
    // An "error" member wins, even when empty. Otherwise the status picks a text, and an unknown
    // one (default "failed") is shown in parentheses.
    if (const auto error = stringMember(event, QStringLiteral("error")))
        explanation = *error;
    else if (status == QLatin1String("no-answer"))
        explanation = QStringLiteral("对方未接听");
    else if (status == QLatin1String("busy"))
        explanation = QStringLiteral("对方占线");
    else if (status == QLatin1String("canceled"))
        explanation = QStringLiteral("拨号被取消");
    else
        explanation = QStringLiteral("拨号失败 (") + status + QStringLiteral(")");
    // Fails the task whatever its status, and closes the socket.
    task->status = Status::failed;
    task->summary = explanation;
    store(*task);
    disconnect();
}

void OutboundCallSocket::handleError(const QJsonObject &event)
{
    const QString message = stringMember(event, QStringLiteral("message")).value_or(QStringLiteral("Unknown error"));
    auto task = currentTask();
    if (!task)
        return;
    QString summary;
    // The backend error is added after any existing summary, separated by a blank line.
    if (task->summary)
        summary = *task->summary + QStringLiteral("\n\n");
    task->summary = summary + QStringLiteral("后端错误：") + message;
    // Only a calling task becomes failed. A pending one keeps its status, and the socket stays
    // open.
    if (task->status == Status::calling)
        task->status = Status::failed;
    store(*task);
}
