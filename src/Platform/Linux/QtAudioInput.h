#pragma once
#include "Platform/AudioInput.h"

#include <QThread>

#include <mutex>

class QtAudioCapture;

// The default input device through Qt Multimedia. The QAudioSource lives on a capture thread of its
// own, in the device's own format; its bytes are cut into buffers of the tap's size, turned into
// float and handed to the tap on that thread.
class QtAudioInput final : public AudioInput {
public:
    QtAudioInput();
    ~QtAudioInput() override;

    AudioInputFormat deviceFormat() const override;
    void installTap(qsizetype bufferFrames, Tap tap) override;
    void removeTap() override;
    void prepare() override;
    void start() override;
    void stop() override;

private:
    void ensureThread();
    void deliver(const AudioInputBuffer &buffer); // capture thread

    std::mutex m_tapMutex; // held while the tap runs, so removeTap() waits for a call in flight
    Tap m_tap;
    qsizetype m_bufferFrames = 4096;
    QThread m_thread;
    QtAudioCapture *m_capture = nullptr; // lives on m_thread
};
