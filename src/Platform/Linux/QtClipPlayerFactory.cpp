/*
 * Plays WAV clips on one shared audio thread. The factory parses the clip, checks that the default
 * output takes its rate and channels as Int16, and builds a QtClipPlayer; each player owns a
 * SinkDriver that holds the PCM and runs on the factory's thread. The player keeps only a frame
 * position on the caller's side and posts playFrom() with a byte offset, so no sink call happens
 * in the caller's thread.
 */
#include "Platform/Linux/QtClipPlayerFactory.h"

#include "Platform/ClipPlayer.h"
#include "Utilities/WavImage.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace {

// Lives on the audio thread and owns the sink there.
class SinkDriver final : public QObject {
public:
    SinkDriver(QAudioDevice device, QAudioFormat format, QByteArray pcm)
        : m_device(std::move(device)), m_format(format), m_pcm(std::move(pcm))
    {
        // The buffer and the idle timer are made children so that moveToThread() carries them to
        // the audio thread along with the driver.
        m_buffer.setBuffer(&m_pcm);
        m_buffer.setParent(this);
        m_idleStop.setParent(this);
        m_idleStop.setSingleShot(true);
        // Stopping right at the end of the data could cut what the server still holds; an idle
        // stream is closed a little later instead.
        m_idleStop.setInterval(1000);
        QObject::connect(&m_idleStop, &QTimer::timeout, this, [this] {
            if (m_sink)
                m_sink->stop();
        });
    }

    void playFrom(qint64 offset)
    {
        // An idle stop still pending from the previous play would otherwise cut this one.
        m_idleStop.stop();
        if (!m_sink) {
            // Created on first play, which runs on the audio thread, so the sink belongs to that
            // thread.
            m_sink = new QAudioSink(m_device, m_format, this);
            QObject::connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
                if (state == QAudio::IdleState)
                    m_idleStop.start();
            });
        } else {
            m_sink->stop();
        }
        if (!m_buffer.isOpen())
            m_buffer.open(QIODevice::ReadOnly);
        // Offsets past the data start at its end and play nothing.
        m_buffer.seek(std::clamp<qint64>(offset, 0, m_pcm.size()));
        m_sink->start(&m_buffer);
    }

private:
    QAudioDevice m_device;
    QAudioFormat m_format;
    QByteArray m_pcm;
    QBuffer m_buffer;
    QTimer m_idleStop;
    QAudioSink *m_sink = nullptr;
};

class QtClipPlayer final : public ClipPlayer {
public:
    QtClipPlayer(std::shared_ptr<QThread> thread, const QAudioDevice &device, const QAudioFormat &format,
                 WavImage::Pcm16 pcm)
        : m_thread(std::move(thread)), m_bytesPerFrame(format.bytesPerFrame()), m_sampleRate(format.sampleRate()),
          m_duration(pcm.duration()), m_frames(pcm.data.size() / m_bytesPerFrame)
    {
        m_driver = new SinkDriver(device, format, std::move(pcm.data));
        m_driver->moveToThread(m_thread.get());
    }

    ~QtClipPlayer() override
    {
        // Posted to the audio thread; it also runs when that thread stops.
        m_driver->deleteLater();
    }

    double duration() const override { return m_duration; }

    void setCurrentTime(double seconds) override
    {
        if (!std::isfinite(seconds) || seconds <= 0) {
            m_frame = 0;
            return;
        }
        // Example: 0.5 s at 44100 Hz is frame 22050; times past the end stop at the frame count.
        // Negative, zero, infinite and NaN times all go to the start.
        m_frame = qint64(std::min(seconds * m_sampleRate, double(m_frames)));
    }

    void play() override
    {
        // With stereo Int16 (4 bytes per frame), frame 22050 becomes byte offset 88200.
        const qint64 offset = m_frame * m_bytesPerFrame;
        SinkDriver *driver = m_driver;
        QMetaObject::invokeMethod(driver, [driver, offset] { driver->playFrom(offset); }, Qt::QueuedConnection);
        // A finished sound stands at its start again.
        m_frame = 0;
    }

private:
    std::shared_ptr<QThread> m_thread;
    SinkDriver *m_driver = nullptr;
    int m_bytesPerFrame;
    int m_sampleRate;
    double m_duration;
    qint64 m_frames;
    qint64 m_frame = 0;
};

} // namespace

QtClipPlayerFactory::QtClipPlayerFactory()
{
    // The deleter quits and joins the thread before deleting it, and runs only once the factory
    // and every player have let go.
    m_thread = std::shared_ptr<QThread>(new QThread, [](QThread *thread) {
        thread->quit();
        thread->wait();
        delete thread;
    });
    m_thread->setObjectName(QStringLiteral("talwen-clip-audio"));
    m_thread->start();
}

QtClipPlayerFactory::~QtClipPlayerFactory() = default;

std::shared_ptr<ClipPlayer> QtClipPlayerFactory::createFromWav(const QByteArray &wavImage)
{
    std::optional<WavImage::Pcm16> pcm = WavImage::parse(wavImage);
    if (!pcm)
        return nullptr;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return nullptr;
    QAudioFormat format;
    format.setSampleRate(pcm->sampleRate);
    format.setChannelCount(pcm->channels);
    format.setSampleFormat(QAudioFormat::Int16);
    // Null on a clip that does not parse, on no default output, or on a format the device does not
    // take.
    if (!device.isFormatSupported(format))
        return nullptr;
    return std::make_shared<QtClipPlayer>(m_thread, device, format, std::move(*pcm));
}

QtClipPlayerFactory &QtClipPlayerFactory::shared()
{
    // Never destroyed: its audio thread may still be playing while the process exits.
    static QtClipPlayerFactory *factory = new QtClipPlayerFactory;
    return *factory;
}
