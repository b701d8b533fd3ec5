#include "UI/Onboarding/MicLevelMonitor.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>

MicLevelMonitor::MicLevelMonitor(std::unique_ptr<AudioInput> input, QObject *parent)
    : QObject(parent)
    , m_input(input ? std::move(input) : makePlatformAudioInput())
{
}

MicLevelMonitor::~MicLevelMonitor()
{
    stop();
    // A failed start may have left the tap in place; removing it joins any call in progress.
    if (m_tapInstalled && m_input) {
        m_input->removeTap();
        m_tapInstalled = false;
    }
}

float MicLevelMonitor::levelForRms(float rms)
{
    const float decibels = 20.0f * std::log10(std::max(rms, 1e-7f));
    return std::clamp((decibels + 60.0f) / 60.0f, 0.0f, 1.0f);
}

std::optional<float> MicLevelMonitor::levelForBuffer(const AudioInputBuffer &buffer)
{
    if (!buffer.samples || buffer.channelCount <= 0 || buffer.frameCount <= 0)
        return std::nullopt;
    double sum = 0;
    for (qsizetype frame = 0; frame < buffer.frameCount; ++frame) {
        const double sample = buffer.channel0(frame);
        sum += sample * sample;
    }
    const float rms = float(std::sqrt(sum / double(buffer.frameCount)));
    if (!std::isfinite(rms))
        return std::nullopt;
    return levelForRms(rms);
}

float MicLevelMonitor::smoothed(float level, float value)
{
    if (value > level)
        return value;
    return 0.3f * value + 0.7f * level;
}

void MicLevelMonitor::apply(float value)
{
    const float next = smoothed(m_level, value);
    if (next == m_level)
        return;
    m_level = next;
    Q_EMIT levelChanged(next);
}

void MicLevelMonitor::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    Q_EMIT isRunningChanged();
}

void MicLevelMonitor::start()
{
    if (m_isRunning || !m_input)
        return;
    if (!m_tapInstalled) {
        QPointer<MicLevelMonitor> self(this);
        // Runs on the capture thread: it computes the value and hands it to the main thread, where
        // the monitor is looked at only if it still exists.
        m_input->installTap(bufferFrames, [self](const AudioInputBuffer &buffer) {
            const std::optional<float> value = levelForBuffer(buffer);
            if (!value)
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, v = *value] {
                    if (self && self->m_isRunning)
                        self->apply(v);
                },
                Qt::QueuedConnection);
        });
        m_tapInstalled = true;
    }
    try {
        m_input->prepare();
        m_input->start();
    } catch (...) {
        // Silence tells the user: the test step reports a fault after its wait.
        m_input->removeTap();
        m_tapInstalled = false;
        setRunning(false);
        return;
    }
    setRunning(true);
}

void MicLevelMonitor::stop()
{
    if (!m_isRunning)
        return;
    m_input->removeTap();
    m_tapInstalled = false;
    m_input->stop();
    setRunning(false);
}
