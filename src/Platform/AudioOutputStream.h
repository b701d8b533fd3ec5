#pragma once
#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

// A refusal of the sound system to start playing.
class AudioOutputError : public std::runtime_error {
public:
    explicit AudioOutputError(const QString &description)
        : std::runtime_error(description.toStdString())
        , m_description(description)
    {
    }
    QString description() const { return m_description; }

private:
    QString m_description;
};

// A continuous stream of call audio to the default output device: 16 kHz mono signed 16-bit
// little-endian PCM, written in chunks as it arrives. While nothing is written the output plays
// silence and resumes with the next chunk. Used from the thread that made it.
class AudioOutputStream {
public:
    static constexpr int kSampleRate = 16000;

    virtual ~AudioOutputStream() = default;

    // Opens the device and starts playing; throws AudioOutputError when the sound system refuses.
    virtual void start() = 0;
    // Queues one chunk behind what is already queued. The queue holds about two seconds: beyond
    // that the oldest whole chunks are dropped.
    virtual void write(const QByteArray &pcm) = 0;
    // Stops playing and drops what is still queued. Can be started again.
    virtual void stop() = 0;
};

// The sound system of this desktop (Qt Multimedia).
std::unique_ptr<AudioOutputStream> makePlatformAudioOutputStream();
