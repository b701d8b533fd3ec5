#include "Core/TextInserter.h"

#include "Utilities/Graphemes.h"
#include "Utilities/DebugLog.h"
#include "Platform/ApplicationWorkspace.h"
#include "Platform/PasteKeyPoster.h"
#include "Utilities/L10n.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace {

// What the user sees as characters, not UTF-16 units.
qsizetype userPerceivedLength(const QString &text)
{
    return Graphemes::count(text);
}

TextInserter::Maker &sharedMaker()
{
    static TextInserter::Maker make;
    return make;
}

} // namespace

TextInserter &TextInserter::shared()
{
    // Lives as long as the application object and is never replaced.
    static QPointer<TextInserter> instance;
    if (!instance) {
        if (!sharedMaker())
            qFatal("TextInserter::shared() before the composition root installed the desktop's inserter");
        instance = sharedMaker()(QCoreApplication::instance());
    }
    return *instance;
}

void TextInserter::installShared(Maker make)
{
    sharedMaker() = std::move(make);
}

TextInserter::TextInserter(std::shared_ptr<Clipboard> clipboard, std::shared_ptr<PasteKeyPoster> keys,
                           std::shared_ptr<ApplicationWorkspace> workspace, std::shared_ptr<TimerSource> timers,
                           QObject *parent)
    : QObject(parent)
    , m_clipboard(std::move(clipboard))
    , m_keys(std::move(keys))
    , m_workspace(std::move(workspace))
    , m_timers(std::move(timers))
{
    connect(m_workspace.get(), &ApplicationWorkspace::applicationActivated, this, &TextInserter::noteActivation);
}

TextInserter::~TextInserter() = default;

void TextInserter::noteActivation(const RunningApplication &application)
{
    if (application.pid == qint32(QCoreApplication::applicationPid()))
        return;
    m_lastExternalAppPID = application.pid;
}

void TextInserter::saveTargetApp()
{
    if (!m_lastExternalAppPID)
        return;
    m_targetAppPID = m_lastExternalAppPID;
    const qint32 pid = *m_targetAppPID;
    const std::optional<QString> name = m_workspace->runningApplicationName(pid);
    const QString shown = name && !name->isEmpty() ? *name : QStringLiteral("?");
    vlog(QStringLiteral("TextInserter: target app = ") + shown + QStringLiteral(" pid=") + QString::number(pid));
}

void TextInserter::queue(const QString &text)
{
    // The snapshot is taken once per batch, so it holds the clipboard as it was before the batch.
    // While an earlier paste still waits to put the user's contents back, the clipboard holds our
    // own pasted words: the new batch carries the earlier snapshot on instead, so that the last
    // restore of a run brings back what the user had.
    if (m_pendingText.isEmpty()) {
        m_inheritedChangeCount.reset();
        std::optional<ClipboardSnapshot> earlier = takeOverEarlierSnapshot();
        m_savedClipboard = earlier ? std::move(earlier) : std::optional<ClipboardSnapshot>(m_clipboard->snapshot());
    }
    m_pendingText += text;
    m_flushTask = m_timers->after(debounceDelay, [this] {
        auto finished = std::move(m_flushTask); // released when this step returns
        flush();
    });
}

void TextInserter::flushNow()
{
    m_flushTask.reset();
    if (!m_pendingText.isEmpty())
        flush();
}

void TextInserter::flush()
{
    if (m_pasteInFlight) {
        // The batch grows until the current paste has sent its keys, then goes out on its own.
        m_flushWhenPosted = true;
        return;
    }
    const QString text = std::exchange(m_pendingText, QString());
    if (text.isEmpty()) {
        // Nothing to paste; a snapshot taken over from an earlier paste still goes back as that
        // paste's own restore would have put it.
        if (const std::optional<quint64> count = std::exchange(m_inheritedChangeCount, std::nullopt))
            scheduleRestore(std::exchange(m_savedClipboard, std::nullopt), *count);
        return;
    }
    m_inheritedChangeCount.reset();

    if (const auto front = m_workspace->frontmostApplication()) {
        const QString name = front->name.isEmpty() ? QStringLiteral("unknown") : front->name;
        vlog(QStringLiteral("TextInserter: pasting ") + QString::number(userPerceivedLength(text))
             + QStringLiteral(" chars into ") + name + QStringLiteral(" (pid ") + QString::number(front->pid)
             + QLatin1Char(')'));
    }
    m_clipboard->setString(text);
    // Taken now, not after the keys: a batch queued meanwhile takes it over.
    m_inFlightSnapshot = std::exchange(m_savedClipboard, std::nullopt);
    m_inFlightChangeCount = m_clipboard->changeCount();
    m_pasteInFlight = true;
    m_keyStep = m_timers->after(keyDelay, [this] {
        auto finished = std::move(m_keyStep);
        postPaste(std::exchange(m_inFlightSnapshot, std::nullopt));
    });
}

void TextInserter::postPaste(std::optional<ClipboardSnapshot> snapshot)
{
    m_pasteInFlight = false;
    if (m_keys->postPaste()) {
        vlog(QStringLiteral("TextInserter: Cmd+V posted"));
        // Without a snapshot (a later batch took it over) there is nothing to put back.
        if (snapshot)
            scheduleRestore(std::move(snapshot), m_clipboard->changeCount());
    } else {
        // Restoring would take the only copy of the dictation away: it stays on the clipboard and
        // the user is told to paste it.
        vlog(QStringLiteral("TextInserter: failed to create CGEvent"));
        Q_EMIT pasteFailed(L("insert.pasteFailed"));
    }
    if (std::exchange(m_flushWhenPosted, false))
        flush();
}

void TextInserter::scheduleRestore(std::optional<ClipboardSnapshot> snapshot, quint64 changeCountAfterPaste)
{
    const quint64 id = ++m_lastRestoreId;
    PendingRestore &pending = m_restores[id];
    pending.snapshot = std::move(snapshot);
    pending.changeCountAfterPaste = changeCountAfterPaste;
    pending.timer = m_timers->after(restoreDelay, [this, id] {
        auto node = m_restores.extract(id); // the timer handle goes when this step returns
        if (!node.empty())
            restoreUnlessChanged(node.mapped().snapshot, node.mapped().changeCountAfterPaste);
    });
}

// The snapshot an earlier paste is still holding for its restore, when the clipboard still holds
// that paste's text; the earlier restore is cancelled either way (a moved count means the user
// wrote to the clipboard, and theirs is what the new batch must keep).
std::optional<ClipboardSnapshot> TextInserter::takeOverEarlierSnapshot()
{
    const quint64 now = m_clipboard->changeCount();
    std::optional<ClipboardSnapshot> taken;
    if (m_pasteInFlight && m_inFlightSnapshot) {
        if (m_inFlightChangeCount == now) {
            taken = std::exchange(m_inFlightSnapshot, std::nullopt);
            m_inheritedChangeCount = now;
        }
    }
    // At most one restore waits once batches hand over; the latest is the one that counts.
    for (auto it = m_restores.rbegin(); it != m_restores.rend() && !taken; ++it) {
        if (it->second.snapshot && it->second.changeCountAfterPaste == now) {
            taken = it->second.snapshot;
            m_inheritedChangeCount = now;
        }
    }
    if (taken || !m_restores.empty())
        m_restores.clear();
    return taken;
}

void TextInserter::restoreUnlessChanged(const std::optional<ClipboardSnapshot> &snapshot,
                                        quint64 changeCountAfterPaste)
{
    // A moved count means the user or the target wrote to the clipboard: theirs stays.
    if (m_clipboard->changeCount() == changeCountAfterPaste && snapshot)
        m_clipboard->restore(*snapshot);
}
