#pragma once
#include "Core/AudioConditioner.h"
#include "Core/AudioEngineError.h"
#include "Core/AudioFormatConverter.h"
#include "Platform/AudioInput.h"
#include "Utilities/BoundedStream.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Turns the default microphone into 16 kHz mono 16-bit little-endian PCM chunks, one chunk per
// captured buffer, optionally conditioned (high-pass, automatic gain, noise gate), and publishes a
// 0…1 input level. Chunks captured before the consumer can send are held and released in capture
// order by flushBuffer(), so the first words of a dictation survive the connection set-up.
//
// start(), flushBuffer(), stop() and prewarm() run on the caller's thread; buffers are processed
// on the capture thread of the AudioInput.
class AudioEngine {
public:
    using ChunkStream = BoundedStream<QByteArray>;
    static constexpr std::size_t streamCapacity = 500;
    static constexpr qsizetype tapBufferFrames = 4096;

    explicit AudioEngine(std::unique_ptr<AudioInput> input);
    ~AudioEngine();
    AudioEngine(const AudioEngine &) = delete;
    AudioEngine &operator=(const AudioEngine &) = delete;

    // Gets the device ready ahead of the first dictation; does nothing while running.
    void prewarm();

    bool noiseCancellationEnabled() const { return m_noiseCancellationEnabled.load(std::memory_order_relaxed); }
    void setNoiseCancellationEnabled(bool enabled) { m_noiseCancellationEnabled.store(enabled, std::memory_order_relaxed); }

    // The chunk stream of the current capture (newest 500 unread chunks), made on first read and
    // the same object until stop().
    std::shared_ptr<ChunkStream> stream();

    // Begins capturing in buffering mode. Throws AudioEngineError, or the AudioInputError of a
    // sound system that refuses to start.
    void start();
    // Ends buffering: the held chunks go into the stream, ahead of every later chunk.
    void flushBuffer();
    // Ends capture and the stream, and re-arms buffering for the next start.
    void stop();

    float audioLevel() const { return m_audioLevel.load(std::memory_order_relaxed); }
    bool isRunning() const { return m_isRunning.load(std::memory_order_relaxed); }
    float agcGain() const { return m_conditioner.agcGain(); }

    // 16-bit little-endian samples; 1.0 and above give 32767, below -1.0 give -32768.
    static QByteArray float32ToInt16(const float *samples, qsizetype count);
    // min(1, 5 × RMS of channel 0); nothing for a buffer without samples.
    static std::optional<float> levelOf(const AudioInputBuffer &buffer);

private:
    void processBuffer(const AudioInputBuffer &buffer); // capture thread
    void handOver(QByteArray chunk);
    void deliverTail();

    std::unique_ptr<AudioInput> m_engine;
    std::unique_ptr<AudioFormatConverter> m_converter;
    std::atomic<float> m_audioLevel{0};
    std::shared_ptr<ChunkStream> loadStream() const;
    std::shared_ptr<ChunkStream> takeStream();

    mutable std::mutex m_streamLock; // guards the m_stream pointer only, never held with another lock
    std::shared_ptr<ChunkStream> m_stream;
    std::mutex m_bufferLock; // guards m_audioBuffer and m_isBuffering
    std::vector<QByteArray> m_audioBuffer;
    bool m_isBuffering = true;
    std::atomic<bool> m_isRunning{false};
    std::atomic<bool> m_noiseCancellationEnabled{true};
    bool m_tapInstalled = false;
    AudioConditioner m_conditioner; // capture thread only while a tap is installed
    std::vector<float> m_output;    // capture thread scratch
};
