#include "App/QuitRoutine.h"

#include "App/AppState.h"
#include "Utilities/DebugLog.h"
#include "App/SessionController.h"
#include "Core/CallSocketSupport.h"
#include "Core/MeetingCoordinator.h"
#include "Core/MeetingStore.h"
#include "Utilities/LocalizedError.h"
#include "Utilities/QuitSteps.h"
#include "Utilities/TimerSource.h"

#include <QCoreApplication>
#include <QPointer>

#include <QCoroSignal>

namespace {

// Counts the steps still running; `settled` fires when all have ended or the bound passed.
class Gather final : public QObject {
    Q_OBJECT
public:
    QStringList pending;
    QStringList finishedOnes;
    bool timedOut = false;

    void done(const QString &name)
    {
        pending.removeOne(name);
        finishedOnes << name;
        if (pending.isEmpty())
            Q_EMIT settled();
    }
    void expire()
    {
        timedOut = true;
        Q_EMIT settled();
    }

Q_SIGNALS:
    void settled();
};

// Runs one step and reports its end, whatever way it ends.
QCoro::Task<> runStep(QPointer<Gather> gather, QString name, std::function<QCoro::Task<>()> step)
{
    try {
        co_await step();
    } catch (...) {
        vlog(QStringLiteral("Quit: ") + name + QStringLiteral(" failed: ") + describeError(std::current_exception()));
    }
    if (gather)
        gather->done(name);
}

} // namespace

QuitRoutine::QuitRoutine(AppState &appState, SessionController *sessionController, Environment environment, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_sessionController(sessionController)
    , m_environment(std::move(environment))
{
    if (!m_environment.quit)
        m_environment.quit = [] { QCoreApplication::quit(); };
    if (!m_environment.timers)
        m_environment.timers = TimerSource::qt();
}

void QuitRoutine::requestQuit()
{
    if (m_quitting)
        return;
    [](QPointer<QuitRoutine> self) -> QCoro::Task<> {
        try {
            if (self)
                co_await self->run();
        } catch (...) {
            vlog(QStringLiteral("Quit: ") + describeError(std::current_exception()));
        }
    }(QPointer<QuitRoutine>(this));
}

QCoro::Task<> QuitRoutine::run()
{
    if (m_quitting)
        co_return;
    m_quitting = true;
    QPointer<QuitRoutine> self(this);
    // A backend that floods an outbound call's event socket would keep the event loop, and with
    // it the time limit below, busy: from here on those sockets read nothing.
    CallSocketReading::shared().stop();

    std::vector<std::pair<QString, std::function<QCoro::Task<>()>>> steps;
    QPointer<MeetingCoordinator> meeting = m_environment.meeting ? m_environment.meeting : m_appState.meeting();
    if (meeting && (meeting->state() == MeetingCoordinator::State::active || meeting->state() == MeetingCoordinator::State::paused)) {
        steps.emplace_back(QStringLiteral("meeting"), [meeting]() -> QCoro::Task<> {
            if (meeting)
                co_await meeting->stop(MeetingCoordinator::StopReason::userStopped());
        });
    }
    if (m_appState.isRecording() && m_sessionController) {
        QPointer<SessionController> controller = m_sessionController;
        steps.emplace_back(QStringLiteral("dictation"), [controller]() -> QCoro::Task<> {
            if (controller)
                co_await controller->stopRecording();
        });
    }
    for (const QuitSteps::Registered &registered : QuitSteps::shared().steps())
        steps.emplace_back(registered.name, registered.step);

    auto *gather = new Gather;
    QPointer<Gather> guard(gather);
    QStringList names;
    for (const auto &step : steps)
        names << step.first;
    gather->pending = names;
    TimerSource::HandlePtr bound;
    if (!steps.empty()) {
        bound = m_environment.timers->after(m_environment.bound, [guard] {
            if (guard)
                guard->expire();
        });
        for (const auto &step : steps)
            runStep(guard, step.first, step.second);
        // Steps that ended without waiting are already counted; otherwise wait for the last one
        // or the bound.
        if (!gather->pending.isEmpty() && !gather->timedOut)
            co_await qCoro(gather, &Gather::settled);
    }
    bound.reset();
    const QStringList ended = gather->finishedOnes;
    const QStringList unfinished = gather->pending;
    gather->deleteLater();

    QString line = QStringLiteral("Quit: stopped ") + (names.isEmpty() ? QStringLiteral("nothing") : names.join(QStringLiteral(", ")));
    if (!unfinished.isEmpty())
        line += QStringLiteral(" (still running after the time limit: ") + unfinished.join(QStringLiteral(", ")) + QLatin1Char(')');
    vlog(line);
    // The last chance for meetings whose save failed (a full disk): the steps above may have freed
    // space, and the stopped meeting was saved by its stop.
    if (const int unsaved = MeetingStore::savePending(); unsaved > 0)
        vlog(QStringLiteral("Quit: %1 meeting(s) could not be saved and are lost").arg(unsaved));
    if (!self)
        co_return;
    Q_EMIT finished(ended, unfinished);
    m_environment.quit();
}

#include "QuitRoutine.moc"
