#pragma once
#include "Core/JitterBuffer.h"
#include "Core/UplinkFramer.h"
#include "Platform/AudioInput.h"
#include "Platform/AudioOutputStream.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

class AudioFormatConverter;
class TranslationCallSession;

// The full-duplex audio of one translated call. Uplink: the default microphone, converted to
// 16 kHz mono 16-bit PCM (no gain, noise or echo processing: the far end hears the room as it is),
// cut into 1280-byte frames and sent through the session. Downlink: the far end's audio from the
// session, through a small jitter buffer to the default output. Knows nothing of captions or call
// state. Lives on the main thread; the capture tap runs on the capture thread.
class TranslationCallAudio final : public QObject {
    Q_OBJECT

public:
    // Why the pipeline did not start, in our own words.
    class AudioError : public std::runtime_error {
    public:
        explicit AudioError(const QString &description)
            : std::runtime_error(description.toStdString())
            , m_description(description)
        {
        }
        QString description() const { return m_description; }

    private:
        QString m_description;
    };

    static constexpr qsizetype kTapBufferFrames = 1024;

    // The session is held weakly; the devices are the pipeline's own.
    TranslationCallAudio(TranslationCallSession *session, std::unique_ptr<AudioInput> input,
                         std::unique_ptr<AudioOutputStream> output, QObject *parent = nullptr);
    // Stops first: no capture call reaches a pipeline being destroyed.
    ~TranslationCallAudio() override;

    // Starts capture and playback; throws AudioError, having released whatever it had opened.
    // Once started (or failed) a second call does nothing.
    void start();
    // Stops capture and playback, empties the buffers and detaches from the session's downlink.
    // Can be started again.
    void stop();
    // One received block of wire-format audio (main thread).
    void enqueueDownstream(const QByteArray &data);

    bool isStarted() const;
    qsizetype pendingUplinkBytes() const;
    qsizetype pendingDownlinkBytes() const;
    bool isPrimed() const;

    // "48000 Hz, 2 ch, Float32": how the error texts name a format.
    static QString describeInputFormat(const AudioInputFormat &format);
    static QString describeWireFormat();

private:
    void handleTapBuffer(const AudioInputBuffer &buffer); // capture thread
    void sendFrames(const QList<QByteArray> &frames);     // main thread
    void releaseDevices();

    QPointer<TranslationCallSession> m_session;
    std::unique_ptr<AudioInput> m_input;
    std::unique_ptr<AudioOutputStream> m_output;

    mutable std::mutex m_mutex; // guards the three below; held only for bookkeeping
    bool m_started = false;
    UplinkFramer m_framer;
    JitterBuffer m_jitter;

    bool m_failed = false;       // main thread
    bool m_tapInstalled = false; // main thread
    bool m_inputRunning = false;
    bool m_outputRunning = false;

    // Used by the tap alone, between installing and removing it.
    std::unique_ptr<AudioFormatConverter> m_converter;
    std::vector<float> m_converted;
    QByteArray m_pcm;
};
