/*
 * Captures the default input through Qt Multimedia on a thread of its own. QtAudioInput keeps the
 * tap and the buffer size under a mutex and forwards prepare, start and stop to a QtAudioCapture
 * on that thread with blocking queued calls, so each returns only after the capture thread has
 * done the work. QtAudioCapture reads the source's raw bytes, gathers them into whole buffers of
 * the requested frame count, converts them to float and calls QtAudioInput::deliver, which hands
 * each buffer to the tap under the mutex.
 */
#include "Platform/Linux/QtAudioInput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

#include <cstring>
#include <vector>

// Owns the QAudioSource; every member function runs on the capture thread.
class QtAudioCapture : public QObject {
public:
    using Sink = std::function<void(const AudioInputBuffer &)>;

    explicit QtAudioCapture(Sink sink)
        : m_sink(std::move(sink))
    {
    }
    ~QtAudioCapture() override { stop(); }

    void prepare(const QAudioDevice &device)
    {
        // The source is reused while the device is unchanged, so prepare() followed by start()
        // opens it once; a new device stops and replaces the old source, and the format follows
        // that device's preferred one.
        if (m_source && m_device == device)
            return;
        stop();
        delete m_source;
        m_device = device;
        m_format = device.preferredFormat();
        m_source = new QAudioSource(device, m_format, this);
    }

    // Empty on success, else what went wrong.
    QString start(const QAudioDevice &device, qsizetype bufferFrames)
    {
        prepare(device);
        // A zero or negative size falls back to 4096 frames. Bytes left from an earlier run are
        // dropped so they are not joined to new audio.
        m_bufferFrames = bufferFrames > 0 ? bufferFrames : 4096;
        m_pending.clear();
        m_io = m_source->start();
        // On failure the source is stopped and m_io cleared, so readAvailable ignores any late
        // signal, and the caller gets the reason as text.
        if (!m_io || m_source->error() != QAudio::NoError) {
            const QString text = describe(m_source->error());
            m_source->stop();
            m_io = nullptr;
            return text;
        }
        QObject::connect(m_io, &QIODevice::readyRead, this, &QtAudioCapture::readAvailable);
        return {};
    }

    void stop()
    {
        if (m_io)
            QObject::disconnect(m_io, nullptr, this, nullptr);
        m_io = nullptr;
        if (m_source)
            m_source->stop();
        m_pending.clear();
    }

private:
    static QString describe(QAudio::Error error)
    {
        switch (error) {
        case QAudio::OpenError:
            return QStringLiteral("the audio input device could not be opened");
        case QAudio::IOError:
            return QStringLiteral("the audio input device failed while reading");
        case QAudio::UnderrunError:
            return QStringLiteral("the audio input device ran dry");
        case QAudio::FatalError:
            return QStringLiteral("the audio input device is not available");
        case QAudio::NoError:
            break;
        }
        return QStringLiteral("the audio input did not start");
    }

    void readAvailable()
    {
        if (!m_io)
            return;
        m_pending.append(m_io->readAll());
        const int bytesPerFrame = m_format.bytesPerFrame();
        if (bytesPerFrame <= 0)
            return;
        // Only whole buffers go out; the remainder waits for the next readyRead. With 4096 frames
        // of stereo Int16 (4 bytes per frame) bufferBytes is 16384: 20000 pending bytes give one
        // delivery and 3616 bytes kept.
        const qsizetype bufferBytes = m_bufferFrames * bytesPerFrame;
        qsizetype offset = 0;
        while (m_pending.size() - offset >= bufferBytes) {
            deliver(m_pending.constData() + offset, m_bufferFrames);
            offset += bufferBytes;
        }
        m_pending.remove(0, offset);
    }

    void deliver(const char *bytes, qsizetype frames)
    {
        const int channels = m_format.channelCount();
        const qsizetype count = frames * channels;
        // The float vector is reused from call to call, so buffer.samples stays valid only while
        // the sink runs; a tap must copy what it keeps.
        m_floats.resize(size_t(count));
        toFloat(bytes, count, m_floats.data());
        AudioInputBuffer buffer;
        buffer.samples = m_floats.data();
        buffer.frameCount = frames;
        buffer.channelCount = channels;
        buffer.sampleRate = m_format.sampleRate();
        m_sink(buffer);
    }

    void toFloat(const char *bytes, qsizetype count, float *out) const
    {
        switch (m_format.sampleFormat()) {
        // Each format maps to about -1..1: UInt8 0 gives -1 and 255 gives 0.9921875, Int16 -32768
        // gives -1. memcpy reads samples without depending on alignment.
        case QAudioFormat::UInt8:
            for (qsizetype i = 0; i < count; ++i)
                out[i] = (float(quint8(bytes[i])) - 128.0f) / 128.0f;
            break;
        case QAudioFormat::Int16:
            for (qsizetype i = 0; i < count; ++i) {
                qint16 v;
                std::memcpy(&v, bytes + i * 2, 2);
                out[i] = float(v) / 32768.0f;
            }
            break;
        case QAudioFormat::Int32:
            for (qsizetype i = 0; i < count; ++i) {
                qint32 v;
                std::memcpy(&v, bytes + i * 4, 4);
                out[i] = float(double(v) / 2147483648.0);
            }
            break;
        case QAudioFormat::Float:
            std::memcpy(out, bytes, size_t(count) * sizeof(float));
            break;
        // Sample formats not handled above are delivered as silence of the right length.
        default:
            std::fill(out, out + count, 0.0f);
            break;
        }
    }

    Sink m_sink;
    QAudioDevice m_device;
    QAudioFormat m_format;
    QAudioSource *m_source = nullptr;
    QIODevice *m_io = nullptr;
    qsizetype m_bufferFrames = 4096;
    QByteArray m_pending;
    std::vector<float> m_floats;
};

QtAudioInput::QtAudioInput() = default;

QtAudioInput::~QtAudioInput()
{
    // The tap goes first so no buffer reaches it during teardown; the capture object is then
    // deleted on its own thread, where its QAudioSource lives, before that thread is stopped.
    removeTap();
    if (m_capture) {
        QtAudioCapture *capture = m_capture;
        m_capture = nullptr;
        QMetaObject::invokeMethod(capture, [capture] { delete capture; }, Qt::BlockingQueuedConnection);
    }
    m_thread.quit();
    m_thread.wait();
}

AudioInputFormat QtAudioInput::deviceFormat() const
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return {};
    const QAudioFormat format = device.preferredFormat();
    // The capture side opens the device in this same preferred format, so the rate and channels
    // reported here match the buffers; with no default input the result is an empty format.
    return {double(format.sampleRate()), format.channelCount()};
}

void QtAudioInput::installTap(qsizetype bufferFrames, Tap tap)
{
    std::lock_guard lock(m_tapMutex);
    m_bufferFrames = bufferFrames;
    m_tap = std::move(tap);
}

void QtAudioInput::removeTap()
{
    std::lock_guard lock(m_tapMutex);
    m_tap = nullptr;
}

void QtAudioInput::ensureThread()
{
    if (m_capture)
        return;
    // The thread runs before the capture object is moved to it; the object has no parent, so it
    // can be moved and is deleted explicitly by the destructor.
    m_thread.setObjectName(QStringLiteral("talwen-audio-capture"));
    m_thread.start(QThread::TimeCriticalPriority);
    m_capture = new QtAudioCapture([this](const AudioInputBuffer &buffer) { deliver(buffer); });
    m_capture->moveToThread(&m_thread);
}

void QtAudioInput::prepare()
{
    // Without a default input this is a quiet no-op, unlike start(), which throws.
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return;
    ensureThread();
    QtAudioCapture *capture = m_capture;
    QMetaObject::invokeMethod(capture, [capture, device] { capture->prepare(device); }, Qt::BlockingQueuedConnection);
}

void QtAudioInput::start()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw AudioInputError(QStringLiteral("no audio input device"));
    ensureThread();
    // The size is read under the tap mutex because installTap() may change it from another thread.
    qsizetype frames;
    {
        std::lock_guard lock(m_tapMutex);
        frames = m_bufferFrames;
    }
    QString error;
    QtAudioCapture *capture = m_capture;
    // Capturing error by reference holds only because the blocking call returns after the lambda
    // has run.
    QMetaObject::invokeMethod(
        capture, [&] { error = capture->start(device, frames); }, Qt::BlockingQueuedConnection);
    if (!error.isEmpty())
        throw AudioInputError(error);
}

void QtAudioInput::stop()
{
    // Before the first prepare or start there is no capture object and nothing to stop.
    if (!m_capture)
        return;
    QtAudioCapture *capture = m_capture;
    QMetaObject::invokeMethod(capture, [capture] { capture->stop(); }, Qt::BlockingQueuedConnection);
}

void QtAudioInput::deliver(const AudioInputBuffer &buffer)
{
    // The mutex stays held during the tap call, so the tap must not call installTap() or
    // removeTap() itself.
    std::lock_guard lock(m_tapMutex);
    if (m_tap)
        m_tap(buffer);
}

std::unique_ptr<AudioInput> makePlatformAudioInput() { return std::make_unique<QtAudioInput>(); }
