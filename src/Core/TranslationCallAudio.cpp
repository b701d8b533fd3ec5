/*
 * Runs both audio directions of one call between the devices it owns and the session it points to.
 * start() builds a converter for the microphone's format, installs the capture tap and starts
 * input, then output. On the capture thread, handleTapBuffer converts each buffer to 16-bit PCM,
 * cuts it into frames and queues them to sendFrames on the main thread. enqueueDownstream passes
 * received blocks through the jitter buffer and writes whatever chunks it releases to the output.
 * m_mutex guards m_started, the framer and the jitter buffer, which both threads touch; stop() and
 * the destructor both go through releaseDevices().
 */
#include "Core/TranslationCallAudio.h"

#include "Core/AudioFormatConverter.h"
#include "Core/Pcm16.h"
#include "Core/TranslationCallSession.h"

#include <QtEndian>

#include <cmath>

TranslationCallAudio::TranslationCallAudio(TranslationCallSession *session, std::unique_ptr<AudioInput> input,
                                           std::unique_ptr<AudioOutputStream> output, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_input(std::move(input))
    , m_output(std::move(output))
{
}

TranslationCallAudio::~TranslationCallAudio()
{
    // stop() returns early unless started, and releaseDevices() runs regardless; each of its steps
    // checks its own flag, so nothing is released twice.
    stop();
    releaseDevices();
}

QString TranslationCallAudio::describeInputFormat(const AudioInputFormat &format)
{
    return QStringLiteral("%1 Hz, %2 ch, Float32").arg(qint64(format.sampleRate)).arg(format.channelCount);
}

QString TranslationCallAudio::describeWireFormat()
{
    return QStringLiteral("%1 Hz, 1 ch, Int16").arg(AudioOutputStream::kSampleRate);
}

void TranslationCallAudio::start()
{
    {
        std::lock_guard lock(m_mutex);
        // m_failed makes a failed start final: any later call returns without touching the
        // devices.
        if (m_started || m_failed)
            return;
    }
    const AudioInputFormat format = m_input ? m_input->deviceFormat() : AudioInputFormat{};
    auto converter = AudioFormatConverter::create(format);
    if (!converter || !m_output) {
        m_failed = true;
        throw AudioError(QStringLiteral("Audio: cannot create converter from ") + describeInputFormat(format)
                         + QStringLiteral(" → ") + describeWireFormat());
    }
    // The converter is in place before m_started is set and before the tap exists, so the first
    // capture call finds it.
    m_converter = std::move(converter);
    {
        std::lock_guard lock(m_mutex);
        // A restart drops bytes left over from the previous run, so both buffers begin empty.
        m_framer.clear();
        m_jitter.reset();
        m_started = true;
    }
    m_input->installTap(kTapBufferFrames, [this](const AudioInputBuffer &buffer) { handleTapBuffer(buffer); });
    m_tapInstalled = true;
    // On either failure releaseDevices() undoes only what the flags record; if the speaker fails,
    // for example, the tap is removed and the microphone, already running, is stopped.
    try {
        m_input->start();
        m_inputRunning = true;
        m_output->start();
        m_outputRunning = true;
    } catch (const AudioInputError &error) {
        m_failed = true;
        releaseDevices();
        throw AudioError(QStringLiteral("Audio: the microphone did not start: ") + error.description());
    } catch (const AudioOutputError &error) {
        m_failed = true;
        releaseDevices();
        throw AudioError(QStringLiteral("Audio: the speaker did not start: ") + error.description());
    }
}

void TranslationCallAudio::releaseDevices()
{
    // The tap goes first: once removeTap() returns, no capture call runs or will run.
    if (m_tapInstalled && m_input) {
        m_input->removeTap();
        m_tapInstalled = false;
    }
    if (m_inputRunning && m_input) {
        m_input->stop();
        m_inputRunning = false;
    }
    if (m_outputRunning && m_output) {
        m_output->stop();
        m_outputRunning = false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_started = false;
        m_framer.clear();
        m_jitter.reset();
    }
    m_converter.reset();
}

void TranslationCallAudio::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            return;
    }
    releaseDevices();
    if (m_session)
        m_session->setOnAudioReceived({});
}

void TranslationCallAudio::handleTapBuffer(const AudioInputBuffer &buffer)
{
    {
        std::lock_guard lock(m_mutex);
        // Checked before converting, to skip the work once stopped; checked again under the lock
        // below because a stop can come in between.
        if (!m_started)
            return;
    }
    if (!m_converter)
        return;
    // A failed conversion, or one that yields no samples, drops this buffer.
    const qsizetype capacity = AudioFormatConverter::outputCapacity(buffer.frameCount, buffer.sampleRate);
    if (!m_converter->convert(buffer, capacity, m_converted) || m_converted.empty())
        return;
    // m_pcm is reused across tap calls, so it is cleared and holds only this buffer's samples.
    m_pcm.clear();
    ::appendPcm16(m_converted, m_pcm);

    QList<QByteArray> frames;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            return;
        frames = m_framer.push(m_pcm);
    }
    if (frames.isEmpty())
        return;
    // Queued to the main thread; a pipeline destroyed meanwhile takes the call with it.
    QMetaObject::invokeMethod(this, [this, frames] { sendFrames(frames); }, Qt::QueuedConnection);
}

void TranslationCallAudio::sendFrames(const QList<QByteArray> &frames)
{
    // A stop between the queueing and this call drops the queued frames.
    if (!isStarted() || !m_session)
        return;
    for (const QByteArray &frame : frames) {
        // The session is held weakly and rechecked before each frame.
        if (!m_session)
            return;
        m_session->sendAudio(frame);
    }
}

void TranslationCallAudio::enqueueDownstream(const QByteArray &data)
{
    JitterBuffer::Result result;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            return;
        // The jitter buffer may hold data back or release several chunks at once; they are written
        // outside the lock.
        result = m_jitter.push(data);
    }
    // The output exists whenever m_started is set, since start() throws without one.
    for (const QByteArray &chunk : std::as_const(result.chunks))
        m_output->write(chunk);
}

bool TranslationCallAudio::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

qsizetype TranslationCallAudio::pendingUplinkBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_framer.pendingBytes();
}

qsizetype TranslationCallAudio::pendingDownlinkBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_jitter.pendingBytes();
}

bool TranslationCallAudio::isPrimed() const
{
    std::lock_guard lock(m_mutex);
    return m_jitter.primed();
}
