#pragma once
#include "UI/Onboarding/StepFlag.h"
#include "Utilities/TimerSource.h"

#include <QObject>
#include <QVector>

#include <chrono>
#include <memory>

class MicLevelMonitor;

// The microphone test of one visit: the last 36 levels for the bars, "passed" as soon as a level
// reaches the speech threshold (which also clears a fault), "fault" when nothing did within 5 s of
// the step appearing. The monitor and the wait run only while the step is shown.
class MicTestStepModel final : public QObject {
    Q_OBJECT
public:
    static constexpr int historyLength = 36;
    static constexpr float speechThreshold = 0.1f;
    static constexpr std::chrono::seconds faultDelay{5};

    enum class Status { waiting, passed, fault };

    // Takes ownership of `monitor`.
    MicTestStepModel(MicLevelMonitor *monitor, StepFlag passed, StepFlag fault, std::shared_ptr<TimerSource> timers,
                     QObject *parent = nullptr);
    ~MicTestStepModel() override;

    void appear();
    void disappear();

    MicLevelMonitor *monitor() const { return m_monitor; }
    const QVector<float> &history() const { return m_history; }
    bool hasHeard() const { return m_heard; }
    bool isWatching() const { return m_faultCheck != nullptr; }
    Status status() const { return statusFor(m_passed.value(), m_fault.value()); }
    // The status row shown: a fault wins over a pass.
    static Status statusFor(bool passed, bool fault);
    static QString statusText(Status status);
    // The bar height for a level: 5 … 100.
    static qreal barHeight(float level);

Q_SIGNALS:
    void historyChanged();
    void statusChanged();

private:
    void onLevel(float level);

    MicLevelMonitor *m_monitor;
    StepFlag m_passed;
    StepFlag m_fault;
    std::shared_ptr<TimerSource> m_timers;
    QVector<float> m_history;
    bool m_heard = false;
    bool m_appeared = false;
    TimerSource::HandlePtr m_faultCheck;
};
