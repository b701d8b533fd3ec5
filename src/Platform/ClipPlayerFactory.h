#pragma once
#include <QByteArray>

#include <memory>

class ClipPlayer;

// Creates clip players from in-memory WAV images.
class ClipPlayerFactory {
public:
    virtual ~ClipPlayerFactory() = default;
    // Nothing when the image cannot be played or there is no audio output device.
    virtual std::shared_ptr<ClipPlayer> createFromWav(const QByteArray &wavImage) = 0;
};
