/*
 * Runs a capture session around an AudioInput. start() installs a tap whose capture-thread
 * callback publishes the level, resamples, optionally conditions the samples and makes 16-bit
 * chunks. Chunks are held while buffering and go to the shared stream afterwards, with
 * flushBuffer() moving the held ones over first. stop() removes the tap, drains the resampler's
 * tail, finishes the stream and resets per-capture state.
 */
#include "Core/AudioEngine.h"

#include "Utilities/DebugLog.h"

#include <QtEndian>

#include <cmath>

AudioEngine::AudioEngine(std::unique_ptr<AudioInput> input)
    : m_engine(std::move(input))
{
}

AudioEngine::~AudioEngine()
{
    // The tap points at this object: it must be gone before the members are.
    m_isRunning.store(false, std::memory_order_relaxed);
    if (m_tapInstalled)
        m_engine->removeTap();
    m_engine->stop();
    if (auto stream = takeStream())
        stream->finish();
}

void AudioEngine::prewarm()
{
    if (isRunning())
        return;
    const AudioInputFormat format = m_engine->deviceFormat();
    if (!format.isUsable()) {
        vlog(QStringLiteral("AudioEngine prewarm skipped: no input device"));
        return;
    }
    m_engine->prepare();
    vlog(QStringLiteral("AudioEngine prewarmed (%1Hz, %2ch)").arg(QString::number(format.sampleRate)).arg(format.channelCount));
}

std::shared_ptr<AudioEngine::ChunkStream> AudioEngine::stream()
{
    std::lock_guard lock(m_streamLock);
    if (!m_stream)
        m_stream = std::make_shared<ChunkStream>(streamCapacity);
    return m_stream;
}

std::shared_ptr<AudioEngine::ChunkStream> AudioEngine::loadStream() const
{
    std::lock_guard lock(m_streamLock);
    return m_stream;
}

std::shared_ptr<AudioEngine::ChunkStream> AudioEngine::takeStream()
{
    std::lock_guard lock(m_streamLock);
    return std::exchange(m_stream, nullptr);
}

void AudioEngine::start()
{
    const AudioInputFormat format = m_engine->deviceFormat();
    if (format.channelCount <= 0)
        throw AudioEngineError(AudioEngineError::Case::noInputDevice);
    vlog(QStringLiteral("AudioEngine format: %1Hz, %2ch").arg(QString::number(format.sampleRate)).arg(format.channelCount));
    if (!format.isUsable())
        throw AudioEngineError(AudioEngineError::Case::noInputDevice);

    // A start while a capture runs replaces its tap rather than adding a second one.
    if (m_tapInstalled) {
        m_isRunning.store(false, std::memory_order_relaxed);
        m_engine->removeTap();
        m_tapInstalled = false;
    }

    m_converter = AudioFormatConverter::create(format);
    if (!m_converter)
        throw AudioEngineError(AudioEngineError::Case::converterCreationFailed);

    {
        // Buffering is switched on and the held chunks emptied before the tap exists, so the first
        // chunk of this capture is always held.
        std::lock_guard lock(m_bufferLock);
        m_audioBuffer.clear();
        m_isBuffering = true;
    }
    // Makes sure a stream exists before any chunk can reach handOver(); later reads return this
    // same object until stop().
    stream();

    m_engine->installTap(tapBufferFrames, [this](const AudioInputBuffer &buffer) { processBuffer(buffer); });
    m_tapInstalled = true;

    try {
        m_engine->prepare();
        // Set before the sound system starts, so its first callbacks are not discarded by the
        // running check in processBuffer().
        m_isRunning.store(true, std::memory_order_relaxed);
        m_engine->start();
    } catch (const AudioInputError &error) {
        m_isRunning.store(false, std::memory_order_relaxed);
        m_engine->removeTap();
        m_tapInstalled = false;
        vlog(QStringLiteral("AudioEngine start FAILED: ") + error.description());
        throw;
    }
    vlog(QStringLiteral("AudioEngine started OK"));
}

void AudioEngine::processBuffer(const AudioInputBuffer &buffer)
{
    if (!isRunning() || !m_converter)
        return;

    if (const auto level = levelOf(buffer))
        m_audioLevel.store(*level, std::memory_order_relaxed);

    const qsizetype capacity = AudioFormatConverter::outputCapacity(buffer.frameCount, buffer.sampleRate);
    // Zero for an empty buffer or a non-positive sample rate; for example, 4096 frames at 48 kHz
    // give floor(1365.33) = 1365.
    if (capacity == 0)
        return;

    QString error;
    if (!m_converter->convert(buffer, capacity, m_output, &error)) {
        vlog(QStringLiteral("AudioEngine conversion error: ") + error);
        return;
    }
    if (m_output.empty())
        return;

    if (noiseCancellationEnabled())
        m_conditioner.process(m_output.data(), qsizetype(m_output.size()));
    handOver(float32ToInt16(m_output.data(), qsizetype(m_output.size())));
}

void AudioEngine::handOver(QByteArray chunk)
{
    {
        std::lock_guard lock(m_bufferLock);
        // The check and the append share the lock with flushBuffer(), so a chunk either joins the
        // held ones before they move or is pushed after them.
        if (m_isBuffering) {
            m_audioBuffer.push_back(std::move(chunk));
            return;
        }
    }
    // Pushed outside the buffer lock; once stop() has taken the stream there is none, and the
    // chunk is dropped.
    if (auto stream = loadStream())
        stream->push(std::move(chunk));
}

void AudioEngine::flushBuffer()
{
    // Read before the buffer lock is taken, so the stream lock is never acquired while the buffer
    // lock is held.
    auto stream = loadStream();
    // The lock stays held while the held chunks are yielded: a chunk captured meanwhile waits for
    // it and so lands behind them.
    std::lock_guard lock(m_bufferLock);
    std::vector<QByteArray> held = std::move(m_audioBuffer);
    m_audioBuffer.clear();
    m_isBuffering = false;
    vlog(QStringLiteral("AudioEngine flushing %1 buffered chunks").arg(held.size()));
    if (!stream)
        return;
    for (QByteArray &chunk : held)
        stream->push(std::move(chunk));
}

// The resampler holds back a few tens of milliseconds; the end of the last word is in there.
void AudioEngine::deliverTail()
{
    if (!m_converter)
        return;
    std::vector<float> tail = m_converter->flush();
    if (tail.empty())
        return;
    // Runs on the calling thread; stop() has already removed the tap, so the capture thread no
    // longer uses the conditioner.
    if (noiseCancellationEnabled())
        m_conditioner.process(tail.data(), qsizetype(tail.size()));
    // While buffering is still on, the tail joins the held chunks and stop() clears it with them.
    handOver(float32ToInt16(tail.data(), qsizetype(tail.size())));
}

void AudioEngine::stop()
{
    m_isRunning.store(false, std::memory_order_relaxed);
    if (m_tapInstalled) {
        m_engine->removeTap();
        m_tapInstalled = false;
    }
    m_engine->stop();
    // The tail is handed over before the stream is taken, so it is the last chunk before finish().
    deliverTail();
    if (auto stream = takeStream())
        stream->finish();
    m_converter.reset();
    m_audioLevel.store(0, std::memory_order_relaxed);
    m_conditioner.resetForNextCapture();
    std::lock_guard lock(m_bufferLock);
    m_audioBuffer.clear();
    m_isBuffering = true;
}

QByteArray AudioEngine::float32ToInt16(const float *samples, qsizetype count)
{
    if (!samples || count <= 0)
        return {};
    QByteArray bytes(count * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    for (qsizetype i = 0; i < count; ++i) {
        const float x = samples[i];
        qint16 value;
        // Values of 1.0 and above clip to 32767 and values below -1.0 to -32768; negative values
        // scale by 32768 and the rest by 32767, truncating toward zero, so -0.5 gives -16384 and
        // 0.5 gives 16383. NaN fails every comparison and gives 0.
        if (x >= 1.0f)
            value = 32767;
        else if (x < -1.0f)
            value = -32768;
        else if (x < 0.0f)
            value = qint16(x * 32768.0f);
        else if (x >= 0.0f)
            value = qint16(x * 32767.0f);
        else
            value = 0; // NaN
        qToLittleEndian<qint16>(value, out + 2 * i);
    }
    return bytes;
}

std::optional<float> AudioEngine::levelOf(const AudioInputBuffer &buffer)
{
    if (!buffer.samples || buffer.frameCount <= 0 || buffer.channelCount <= 0)
        return std::nullopt;
    float sum = 0;
    for (qsizetype i = 0; i < buffer.frameCount; ++i) {
        const float x = buffer.channel0(i);
        sum += x * x;
    }
    // An RMS of 0.1 reads as 0.5, and an RMS of 0.2 or more reads as 1.
    return std::min(1.0f, 5.0f * std::sqrt(sum / float(buffer.frameCount)));
}
