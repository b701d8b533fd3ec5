#pragma once
#include "Platform/ClipPlayerFactory.h"

#include <memory>

class QThread;

// Clip players on Qt Multimedia's audio output (QAudioSink). The sinks live on one audio thread of
// their own, so starting, restarting and stopping a sound never waits on the sound server in the
// caller's thread.
class QtClipPlayerFactory final : public ClipPlayerFactory {
public:
    QtClipPlayerFactory();
    ~QtClipPlayerFactory() override;

    std::shared_ptr<ClipPlayer> createFromWav(const QByteArray &wavImage) override;

    // The application's factory; it lives until the process ends.
    static QtClipPlayerFactory &shared();

private:
    // Shared with every player made here: the thread stops once the last of them is gone.
    std::shared_ptr<QThread> m_thread;
};
