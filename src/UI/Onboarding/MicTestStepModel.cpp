/*
 * Runs the microphone test for one visit. `appear` starts the level monitor and a five-second
 * fault timer, and `disappear` stops both. Each level shifts the 36-entry history. A level at or
 * above the speech threshold sets the passed flag and clears the fault flag. When the timer fires,
 * it sets the fault flag only if no level has reached the threshold since the model was built.
 */
#include "UI/Onboarding/MicTestStepModel.h"

#include "UI/Onboarding/MicLevelMonitor.h"
#include "Utilities/L10n.h"

#include <QPointer>

MicTestStepModel::MicTestStepModel(MicLevelMonitor *monitor, StepFlag passed, StepFlag fault,
                                   std::shared_ptr<TimerSource> timers, QObject *parent)
    : QObject(parent)
    , m_monitor(monitor ? monitor : new MicLevelMonitor(nullptr, this))
    , m_passed(std::move(passed))
    , m_fault(std::move(fault))
    , m_timers(std::move(timers))
    , m_history(historyLength, 0.0f)
{
    // Reparenting makes the model own a monitor that was passed in as well as one it created.
    m_monitor->setParent(this);
    connect(m_monitor, &MicLevelMonitor::levelChanged, this, &MicTestStepModel::onLevel);
}

MicTestStepModel::~MicTestStepModel()
{
    m_faultCheck.reset();
    m_monitor->stop();
}

MicTestStepModel::Status MicTestStepModel::statusFor(bool passed, bool fault)
{
    if (fault)
        return Status::fault;
    return passed ? Status::passed : Status::waiting;
}

QString MicTestStepModel::statusText(Status status)
{
    switch (status) {
    case Status::fault:
        return L("没有检测到声音 —— 检查麦克风是否被静音，或在系统设置里换一个输入设备");
    case Status::passed:
        return L("听到你了 —— 麦克风正常");
    case Status::waiting:
        break;
    }
    return L("等你开口…");
}

qreal MicTestStepModel::barHeight(float level)
{
    // For example, level 0 gives 5, 0.5 gives 52.5 and 1 gives 100; levels outside 0…1 are clamped
    // first.
    return 5.0 + 95.0 * qBound(0.0f, level, 1.0f);
}

void MicTestStepModel::appear()
{
    if (m_appeared)
        return;
    m_appeared = true;
    m_monitor->start();
    // Every visit gets its own five seconds, also after an earlier pass.
    m_faultCheck.reset();
    QPointer<MicTestStepModel> self(this);
    // The QPointer lets a timer that fires after the model is deleted do nothing.
    m_faultCheck = m_timers->after(faultDelay, [self] {
        if (!self)
            return;
        // The handle is cleared first, so `isWatching` reports false once the wait is over,
        // whether or not a fault follows.
        self->m_faultCheck.reset();
        if (!self->m_heard) {
            self->m_fault.assign(true);
            Q_EMIT self->statusChanged();
        }
    });
}

void MicTestStepModel::disappear()
{
    if (!m_appeared)
        return;
    m_appeared = false;
    m_monitor->stop();
    m_faultCheck.reset();
}

void MicTestStepModel::onLevel(float level)
{
    // Dropping the oldest entry and appending keeps the length at 36, with the newest last.
    m_history.removeFirst();
    m_history.append(level);
    Q_EMIT historyChanged();
    if (level < speechThreshold)
        return;
    m_heard = true;
    // Each flag is written only when its value would change.
    if (!m_passed.value())
        m_passed.assign(true);
    if (m_fault.value())
        m_fault.assign(false);
    Q_EMIT statusChanged();
}
