#pragma once
#include "Platform/Clipboard.h"
#include "Utilities/TimerSource.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <map>
#include <functional>
#include <memory>
#include <optional>

class ApplicationWorkspace;
class PasteKeyPoster;
struct RunningApplication;

// Types text into whichever application has the keyboard focus: the text goes onto the
// clipboard, Control+V is sent, and a moment later the clipboard gets back what it held before,
// unless somebody wrote to it meanwhile. Texts queued in quick succession are pasted together.
//
// Every step runs on the main thread and waits only through timers: on X11 the target reads the
// clipboard from our own event loop, so blocking it would stall the very paste we wait for.
class TextInserter final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds debounceDelay{300};
    static constexpr std::chrono::milliseconds keyDelay{50};
    static constexpr std::chrono::milliseconds restoreDelay{300};

    // The one inserter of the process, on the desktop's clipboard, keyboard and window manager;
    // created on first use (after the application object) by what the composition root
    // installed, which starts the activation tracking.
    static TextInserter &shared();
    using Maker = std::function<TextInserter *(QObject *parent)>;
    static void installShared(Maker make);

    // An inserter on the given pieces (tests use this; the shared instance uses the desktop's).
    TextInserter(std::shared_ptr<Clipboard> clipboard, std::shared_ptr<PasteKeyPoster> keys,
                 std::shared_ptr<ApplicationWorkspace> workspace, std::shared_ptr<TimerSource> timers,
                 QObject *parent = nullptr);
    ~TextInserter() override;

    // Notes the last application other than this one that was activated as the target (logged,
    // and used for nothing else).
    void saveTargetApp();
    // Adds text to the batch and moves its paste to 300 ms from now.
    void queue(const QString &text);
    // Pastes the pending text at once, when there is any.
    void flushNow();

    QString pendingText() const { return m_pendingText; }
    // Whether a paste is still under way: text waiting for its batch, keys not yet sent, or the
    // user's clipboard not yet put back.
    bool isInserting() const { return !m_pendingText.isEmpty() || m_pasteInFlight || !m_restores.empty(); }
    std::optional<qint32> targetAppPID() const { return m_targetAppPID; }
    std::optional<qint32> lastExternalAppPID() const { return m_lastExternalAppPID; }

Q_SIGNALS:
    // The paste keys could not be sent: the text was left on the clipboard for the user to paste
    // by hand, and `message` tells them so.
    void pasteFailed(const QString &message);

private:
    void noteActivation(const RunningApplication &application);
    void flush();
    void postPaste(std::optional<ClipboardSnapshot> snapshot);
    void restoreUnlessChanged(const std::optional<ClipboardSnapshot> &snapshot, quint64 changeCountAfterPaste);
    void scheduleRestore(std::optional<ClipboardSnapshot> snapshot, quint64 changeCountAfterPaste);
    std::optional<ClipboardSnapshot> takeOverEarlierSnapshot();

    std::shared_ptr<Clipboard> m_clipboard;
    std::shared_ptr<PasteKeyPoster> m_keys;
    std::shared_ptr<ApplicationWorkspace> m_workspace;
    std::shared_ptr<TimerSource> m_timers;

    QString m_pendingText;
    TimerSource::HandlePtr m_flushTask;
    std::optional<ClipboardSnapshot> m_savedClipboard;
    std::optional<qint32> m_targetAppPID;
    std::optional<qint32> m_lastExternalAppPID;

    // The change count after the paste whose snapshot this batch took over, when it did.
    std::optional<quint64> m_inheritedChangeCount;

    // Between writing the clipboard and sending the keys: a second paste must wait, or the first
    // Control+V would paste the second text.
    bool m_pasteInFlight = false;
    std::optional<ClipboardSnapshot> m_inFlightSnapshot;
    quint64 m_inFlightChangeCount = 0;
    bool m_flushWhenPosted = false;
    TimerSource::HandlePtr m_keyStep;
    // The restores still waiting, each with what it will put back and the change count it checks.
    // A batch that starts meanwhile takes the snapshot over and cancels the restore.
    struct PendingRestore {
        TimerSource::HandlePtr timer;
        std::optional<ClipboardSnapshot> snapshot;
        quint64 changeCountAfterPaste = 0;
    };
    std::map<quint64, PendingRestore> m_restores;
    quint64 m_lastRestoreId = 0;
};
