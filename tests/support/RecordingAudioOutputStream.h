#pragma once
// An audio output that plays nothing: it records starts, stops and every chunk written, and can be
// made to refuse its next starts, like a machine whose sound server turns the stream down. The log
// is shared, so a test still reads it after the pipeline that owned the stream is gone.
#include "Platform/AudioOutputStream.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class RecordingAudioOutputStream final : public AudioOutputStream {
public:
    struct Log {
        int starts = 0;
        int stops = 0;
        bool running = false;
        int failuresLeft = 0;
        QString failure = QStringLiteral("device busy");
        QList<QByteArray> written; // since the last start
        qsizetype writtenBytes() const
        {
            qsizetype n = 0;
            for (const QByteArray &chunk : written)
                n += chunk.size();
            return n;
        }
    };

    explicit RecordingAudioOutputStream(std::shared_ptr<Log> log = std::make_shared<Log>()) : m_log(std::move(log)) {}

    const std::shared_ptr<Log> &log() const { return m_log; }

    void start() override
    {
        if (m_log->failuresLeft > 0) {
            --m_log->failuresLeft;
            throw AudioOutputError(m_log->failure);
        }
        ++m_log->starts;
        m_log->running = true;
        m_log->written.clear();
    }
    void write(const QByteArray &pcm) override
    {
        if (m_log->running)
            m_log->written.append(pcm);
    }
    void stop() override
    {
        if (!m_log->running)
            return;
        ++m_log->stops;
        m_log->running = false;
    }

private:
    std::shared_ptr<Log> m_log;
};
