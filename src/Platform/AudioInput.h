#pragma once
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

// The device format of an audio input: what the capture tap delivers.
struct AudioInputFormat {
    double sampleRate = 0;
    int channelCount = 0;

    bool isUsable() const { return sampleRate > 0 && channelCount > 0; }
};

// One captured buffer: interleaved float samples in -1…1, `frameCount` frames of `channelCount`
// channels at `sampleRate`. Valid only during the tap call.
struct AudioInputBuffer {
    const float *samples = nullptr;
    qsizetype frameCount = 0;
    int channelCount = 0;
    double sampleRate = 0;

    // Sample `frame` of channel 0.
    float channel0(qsizetype frame) const { return samples[frame * channelCount]; }
};

// A refusal of the sound system to start capturing.
class AudioInputError : public std::runtime_error {
public:
    explicit AudioInputError(const QString &description)
        : std::runtime_error(description.toStdString())
        , m_description(description)
    {
    }
    QString description() const { return m_description; }

private:
    QString m_description;
};

// The microphone as the audio engine sees it: the default input device's format, one capture tap
// delivering float buffers on the capture thread, and prepare / start / stop. One tap at most is
// installed at a time; the owner removes it before installing another.
class AudioInput {
public:
    using Tap = std::function<void(const AudioInputBuffer &)>;

    virtual ~AudioInput() = default;

    // The default input device's own format; zero channels and rate when there is no device.
    virtual AudioInputFormat deviceFormat() const = 0;
    // Installs the tap; buffers of about `bufferFrames` frames in the device format reach it on the
    // capture thread once the input runs.
    virtual void installTap(qsizetype bufferFrames, Tap tap) = 0;
    // Removes the tap. When this returns, no call of the tap is running or will run.
    virtual void removeTap() = 0;
    // Gets the device ready so that a later start is quick.
    virtual void prepare() = 0;
    // Starts capturing; throws AudioInputError when the sound system refuses.
    virtual void start() = 0;
    virtual void stop() = 0;
};

// The sound system of this desktop (Qt Multimedia).
std::unique_ptr<AudioInput> makePlatformAudioInput();
