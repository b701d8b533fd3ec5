#pragma once
#include "Platform/AudioInput.h"

#include <QObject>

#include <memory>
#include <optional>

// The microphone level of the onboarding's test: a capture input of its own (apart from the
// dictation engine), each buffer turned into a value 0…1 linear in decibels from −60 dBFS to 0,
// handed to the main thread and smoothed there (rises at once, falls decay by 0.7 per buffer).
class MicLevelMonitor final : public QObject {
    Q_OBJECT
    Q_PROPERTY(float level READ level NOTIFY levelChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
public:
    static constexpr qsizetype bufferFrames = 1024;

    // `input`: the desktop's microphone when none is given.
    explicit MicLevelMonitor(std::unique_ptr<AudioInput> input = nullptr, QObject *parent = nullptr);
    // Stops the input and waits for a tap call that is running, so no value arrives afterwards.
    ~MicLevelMonitor() override;

    float level() const { return m_level; }
    bool isRunning() const { return m_isRunning; }

    // Starts capturing; a refusal is dropped (the test step reports silence after its wait).
    void start();
    void stop();

    // The value of an rms: (20·log10(max(rms, 1e-7)) + 60) / 60, limited to 0…1.
    static float levelForRms(float rms);
    // The value of a buffer's channel 0; nothing for an empty or unusable buffer.
    static std::optional<float> levelForBuffer(const AudioInputBuffer &buffer);
    // The smoothed level after `value` arrives.
    static float smoothed(float level, float value);

    // The main-thread half of one buffer (public for tests that feed values directly).
    void apply(float value);

Q_SIGNALS:
    void levelChanged(float level);
    void isRunningChanged();

private:
    void setRunning(bool running);

    std::unique_ptr<AudioInput> m_input;
    float m_level = 0;
    bool m_isRunning = false;
    bool m_tapInstalled = false;
};
