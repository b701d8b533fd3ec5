#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class AppState;
class MeetingCoordinator;
class SessionController;
class TimerSource;

// What every quit of the application runs: it stops a running meeting (which saves its file), a
// running dictation and the "before quit" steps views registered, all at once, waits for them
// at most `bound`, writes one log line naming what it stopped, tries once more to save the
// meetings whose save failed, and quits. No confirmation; a quit asked for while one runs does
// nothing.
class QuitRoutine final : public QObject {
    Q_OBJECT
public:
    struct Environment {
        std::function<void()> quit;               // default: QCoreApplication::quit
        std::shared_ptr<TimerSource> timers;      // default: Qt timers
        std::chrono::milliseconds bound{15000};
        MeetingCoordinator *meeting = nullptr;    // default: AppState's
    };

    // Without a session controller no dictation is stopped.
    QuitRoutine(AppState &appState, SessionController *sessionController, Environment environment,
                QObject *parent = nullptr);

    // Starts the routine (once).
    void requestQuit();
    bool isQuitting() const { return m_quitting; }

    // The routine itself; resolves after the quit call.
    QCoro::Task<> run();

Q_SIGNALS:
    void finished(const QStringList &stopped, const QStringList &unfinished);

private:
    AppState &m_appState;
    QPointer<SessionController> m_sessionController;
    Environment m_environment;
    bool m_quitting = false;
};
