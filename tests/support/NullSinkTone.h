#pragma once
// A tone for the test desktop's sound server: written as a WAV file with sox and played with
// paplay into the null sink, whose monitor is the virtual microphone ("micsim") that the
// application records. Hold a SoundServerLock while playing.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace testing_support {

class NullSinkTone {
public:
    // Why no tone can reach a microphone here (a reason to skip), or nothing when one can.
    static std::optional<QString> unavailable()
    {
        if (QMediaDevices::defaultAudioInput().isNull())
            return QStringLiteral("no audio input device");
        if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty())
            return QStringLiteral("sox or paplay missing");
        return std::nullopt;
    }

    // A stereo 48 kHz sine at half of full scale.
    NullSinkTone(double seconds, int hertz)
        : m_wav(m_dir.filePath(QStringLiteral("tone.wav")))
    {
        const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
        m_written = !sox.isEmpty()
                    && QProcess::execute(sox, {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
                                               QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                               QStringLiteral("16"), m_wav, QStringLiteral("synth"),
                                               QString::number(seconds), QStringLiteral("sine"),
                                               QString::number(hertz), QStringLiteral("vol"), QStringLiteral("0.5")})
                           == 0;
    }

    bool isWritten() const { return m_written; }
    QString path() const { return m_wav; }

    // Starts playing into the null sink; false when the player did not start.
    bool play(QProcess &player) const
    {
        player.start(QStandardPaths::findExecutable(QStringLiteral("paplay")), {QStringLiteral("--device=nullsink"), m_wav});
        return player.waitForStarted(5000);
    }

private:
    QTemporaryDir m_dir;
    QString m_wav;
    bool m_written = false;
};

} // namespace testing_support
