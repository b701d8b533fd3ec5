/*
 * Plays mono 16-bit call audio: write() puts bytes into a bounded PlaybackQueue and topUp() moves
 * only what the QAudioSink has room for, right after each write and from a 10 ms timer. start()
 * opens the default output; stop() deletes the sink and empties the queue, so a stopped stream
 * ignores writes.
 */
#include "Platform/Linux/QtAudioOutputStream.h"

#include "Utilities/DebugLog.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

namespace {

// Two bytes per frame: one channel of Int16, as callFormat() sets.
constexpr qsizetype kBytesPerSecond = AudioOutputStream::kSampleRate * 2;
// About two seconds may wait for the device; more means the far end sends faster than we play.
constexpr qsizetype kQueueLimit = 2 * kBytesPerSecond;
// The sink's own buffer: 200 ms keeps the delay short and rides out a busy main thread.
constexpr qsizetype kSinkBufferBytes = kBytesPerSecond / 5;

QAudioFormat callFormat()
{
    QAudioFormat format;
    format.setSampleRate(AudioOutputStream::kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

} // namespace

QtAudioOutputStream::QtAudioOutputStream()
    : m_queue(kQueueLimit)
{
    m_topUp.setInterval(10);
    m_topUp.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_topUp, &QTimer::timeout, this, &QtAudioOutputStream::topUp);
}

QtAudioOutputStream::~QtAudioOutputStream() { stop(); }

void QtAudioOutputStream::start()
{
    if (m_sink)
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        throw AudioOutputError(QStringLiteral("no audio output device"));
    m_sink = new QAudioSink(device, callFormat(), this);
    m_sink->setBufferSize(kSinkBufferBytes);
    m_io = m_sink->start();
    // stop() deletes the failed sink; otherwise m_sink would stay set and every later start()
    // would return at once.
    if (!m_io || m_sink->error() != QAudio::NoError) {
        stop();
        throw AudioOutputError(QStringLiteral("the audio output device could not be opened"));
    }
    m_reportedDrop = false;
    m_topUp.start();
}

void QtAudioOutputStream::write(const QByteArray &pcm)
{
    if (!m_sink)
        return;
    const qsizetype dropped = m_queue.push(pcm);
    // Logged once per start, however many drops follow.
    if (dropped > 0 && !m_reportedDrop) {
        m_reportedDrop = true;
        vlog(QStringLiteral("TranslationCall: the far end's audio arrives faster than it plays; dropping the oldest"));
    }
    topUp();
}

void QtAudioOutputStream::stop()
{
    m_topUp.stop();
    m_queue.clear();
    // The device belongs to the sink, so it is forgotten before the sink is deleted.
    m_io = nullptr;
    if (m_sink) {
        m_sink->stop();
        delete m_sink;
        m_sink = nullptr;
    }
}

void QtAudioOutputStream::topUp()
{
    if (!m_io || !m_sink || m_queue.isEmpty())
        return;
    // Never writes more than the sink reports free, so the push device is not handed more than it
    // can hold.
    const qsizetype room = m_sink->bytesFree();
    if (room <= 0)
        return;
    const QByteArray bytes = m_queue.take(room);
    if (!bytes.isEmpty())
        m_io->write(bytes);
}

std::unique_ptr<AudioOutputStream> makePlatformAudioOutputStream() { return std::make_unique<QtAudioOutputStream>(); }
