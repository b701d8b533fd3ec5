#pragma once
#include "Platform/ClipPlayer.h"
#include "Platform/ClipPlayerFactory.h"
#include "Utilities/WavImage.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <memory>
#include <vector>

// Clip players that play nothing: the factory keeps every WAV image it was given and a log of every
// play (which player, from what position, when). With deviceAvailable false it makes no players,
// like a machine without an audio output.
class RecordingClipPlayerFactory final : public ClipPlayerFactory {
public:
    struct Play {
        const ClipPlayer *player;
        QByteArray wavImage;
        double position;
        qint64 atMs; // since the factory was made
    };

    struct Log {
        QElapsedTimer clock;
        std::vector<QByteArray> created;
        std::vector<Play> plays;
    };

    class Player final : public ClipPlayer {
    public:
        Player(std::shared_ptr<Log> log, QByteArray image, double duration)
            : m_log(std::move(log)), m_image(std::move(image)), m_duration(duration)
        {
        }
        double duration() const override { return m_duration; }
        void setCurrentTime(double seconds) override { m_position = seconds; }
        void play() override
        {
            m_log->plays.push_back(Play{this, m_image, m_position, m_log->clock.elapsed()});
            m_position = 0;
        }
        const QByteArray &wavImage() const { return m_image; }

    private:
        std::shared_ptr<Log> m_log;
        QByteArray m_image;
        double m_duration;
        double m_position = 0;
    };

    RecordingClipPlayerFactory() { m_log->clock.start(); }

    std::shared_ptr<ClipPlayer> createFromWav(const QByteArray &wavImage) override
    {
        m_log->created.push_back(wavImage);
        if (!deviceAvailable)
            return nullptr;
        const std::optional<WavImage::Pcm16> pcm = WavImage::parse(wavImage);
        if (!pcm)
            return nullptr;
        return std::make_shared<Player>(m_log, wavImage, pcm->duration());
    }

    const std::vector<QByteArray> &created() const { return m_log->created; }
    const std::vector<Play> &plays() const { return m_log->plays; }
    void clearPlays() { m_log->plays.clear(); }

    bool deviceAvailable = true;

private:
    std::shared_ptr<Log> m_log = std::make_shared<Log>();
};
