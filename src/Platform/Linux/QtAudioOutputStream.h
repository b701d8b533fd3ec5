#pragma once
#include "Platform/AudioOutputStream.h"
#include "Platform/PlaybackQueue.h"

#include <QObject>
#include <QTimer>

class QAudioSink;
class QIODevice;

// Call audio through Qt Multimedia's QAudioSink in push mode: a timer tops the sink up every 10 ms
// from a bounded queue. (A pull-mode device that answers "no data" stalls the sink on PulseAudio
// with Qt 6.4; pushing only what is there lets the sink idle and resume.)
class QtAudioOutputStream final : public QObject, public AudioOutputStream {
public:
    QtAudioOutputStream();
    ~QtAudioOutputStream() override;

    void start() override;
    void write(const QByteArray &pcm) override;
    void stop() override;

private:
    void topUp();

    QAudioSink *m_sink = nullptr;
    QIODevice *m_io = nullptr;
    QTimer m_topUp;
    PlaybackQueue m_queue;
    bool m_reportedDrop = false;
};
