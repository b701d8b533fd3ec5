#pragma once
// An audio input for tests: a device format of the test's choosing (or none), a start that can be
// made to fail, counts of what the engine did, and buffers played into the tap — synchronously
// from the test's thread or from a capture thread of its own.
#include "Platform/AudioInput.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class FakeAudioInput : public AudioInput {
public:
    explicit FakeAudioInput(AudioInputFormat format = {48000, 2});
    ~FakeAudioInput() override;

    // Interleaved samples in some format, e.g. a tone or the contents of a WAV file.
    struct Signal {
        AudioInputFormat format;
        std::vector<float> samples;
        qsizetype frames() const { return format.channelCount ? qsizetype(samples.size()) / format.channelCount : 0; }
    };
    static Signal tone(double frequency, double seconds, AudioInputFormat format, float amplitude = 0.5f);
    static Signal silence(double seconds, AudioInputFormat format);
    // 16-bit PCM or 32-bit float WAV; nullopt when the file is not one.
    static std::optional<Signal> readWav(const QString &path);

    void setDeviceFormat(AudioInputFormat format);
    void setAbsent() { setDeviceFormat({}); }
    // The next `count` starts throw AudioInputError(`description`).
    void failNextStarts(int count, QString description = QStringLiteral("device busy"));

    // Hands one buffer to the tap when a tap is installed and the input runs; true if it did.
    bool deliver(const float *interleaved, qsizetype frames);
    // Cuts the signal into buffers of `bufferFrames` frames and delivers them; returns how many arrived.
    int play(const Signal &signal, qsizetype bufferFrames = 4096);
    // The same from a capture thread, one buffer every `interval`.
    void playOnThread(Signal signal, qsizetype bufferFrames = 4096, std::chrono::milliseconds interval = {});
    void joinPlayer();

    int tapsInstalled() const { return m_installedTaps.load(); }
    int maxTapsInstalled() const { return m_maxTaps.load(); }
    int tapInstallCount() const { return m_installCount.load(); }
    qsizetype requestedBufferFrames() const { return m_requestedFrames.load(); }
    int prepareCount() const { return m_prepareCount.load(); }
    int startCount() const { return m_startCount.load(); }
    int stopCount() const { return m_stopCount.load(); }
    bool running() const { return m_running.load(); }

    AudioInputFormat deviceFormat() const override;
    void installTap(qsizetype bufferFrames, Tap tap) override;
    void removeTap() override;
    void prepare() override;
    void start() override;
    void stop() override;

private:
    mutable std::mutex m_mutex; // guards the format, the tap and the failures; held while the tap runs
    AudioInputFormat m_format;
    Tap m_tap;
    int m_failures = 0;
    QString m_failure;
    std::atomic<int> m_installedTaps{0};
    std::atomic<int> m_maxTaps{0};
    std::atomic<int> m_installCount{0};
    std::atomic<qsizetype> m_requestedFrames{0};
    std::atomic<int> m_prepareCount{0};
    std::atomic<int> m_startCount{0};
    std::atomic<int> m_stopCount{0};
    std::atomic<bool> m_running{false};
    std::thread m_player;
};
