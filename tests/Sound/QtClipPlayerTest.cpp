/*
 * Tests the Qt clip player against a real sound server. One test records the default sink's
 * monitor with parec while the synthesised start cue plays, then compares the captured peak and
 * audible length with the synthesised samples. Another plays, seeks, replays and drops a cue while
 * it sounds. The third re-runs this test binary as a child whose sound-server address points at a
 * socket that does not exist, and checks there that no player is created and the sound player's
 * calls return false without a crash. SoundServerLock keeps other tests from playing into the sink
 * during the recording.
 */
#include "Platform/ClipPlayer.h"
#include "Platform/Linux/QtClipPlayerFactory.h"
#include "Platform/UserDefaults.h"
#include "Utilities/SoundCueSynth.h"
#include "Utilities/SoundPlayer.h"
#include "Utilities/WavImage.h"
#include "support/RunSync.h"
#include "support/SoundServerLock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMediaDevices>
#include <QAudioDevice>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstdlib>

namespace {

// Records what the default sink plays, through its monitor, as 16-bit mono at 44.1 kHz.
class MonitorRecorder {
public:
    // Returns false when parec is not installed, does not start within 3 s, yields no samples
    // within 10 s or has already exited; the caller then skips its test.
    bool start()
    {
        const QString parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
        if (parec.isEmpty())
            return false;
        // @DEFAULT_MONITOR@ captures what the default sink outputs, in the same format the samples
        // are later decoded from.
        m_process.start(parec, {QStringLiteral("--device=@DEFAULT_MONITOR@"), QStringLiteral("--format=s16le"),
                                QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"),
                                QStringLiteral("--latency-msec=100")});
        if (!m_process.waitForStarted(3000))
            return false;
        // Each chunk is appended as it arrives; stop picks up whatever is still left in the pipe.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_bytes += m_process.readAllStandardOutput(); });
        // Recording has begun once the first samples arrive; a cue played before would lose its onset.
        return testing_support::waitUntil([&] { return !m_bytes.isEmpty(); }, std::chrono::seconds(10))
            && m_process.state() == QProcess::Running;
    }

    // The recorder's output runs behind the sink by a second or more: wait for the samples, not the clock.
    bool waitForSeconds(double seconds)
    {
        // Two bytes per 16-bit mono sample at 44100 Hz: 1.5 s needs 66150 samples, or 132300
        // bytes. Returns false after 10 s without them.
        return testing_support::waitUntil([&] { return m_bytes.size() >= qsizetype(seconds * 44100) * 2; },
                                          std::chrono::seconds(10));
    }

    std::vector<qint16> stop()
    {
        // Killed instead of asked to stop; output still pending in the pipe is appended to what
        // the handler collected.
        m_process.kill();
        m_process.waitForFinished(3000);
        const QByteArray bytes = m_bytes + m_process.readAllStandardOutput();
        // An odd trailing byte is dropped by the integer division; each pair is read
        // little-endian, matching --format=s16le.
        std::vector<qint16> samples(size_t(bytes.size() / 2));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
        return samples;
    }

    // Kills a recorder left running when a test returns early, so parec does not outlive the test.
    ~MonitorRecorder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    QProcess m_process;
    QByteArray m_bytes;
};

// Renders the aurora start cue and packs it as an in-memory WAV image; both the player and the
// reference samples below come from this.
QByteArray auroraStartImage()
{
    const SoundCueSynth::Cue cue = SoundCueSynth::renderCue(SoundEffectStyle::auroraDefault, true);
    return WavImage::pack(cue.samples, cue.channels);
}

TEST(QtClipPlayer, TheStartCuePlaysToItsEndOnTheDefaultOutput)
{
    // In the test desktop a missing output device fails the test; anywhere else the test is
    // skipped.
    const bool inTestDesktop = qEnvironmentVariableIsSet("TALWEN_TEST_ENV");
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        if (inTestDesktop)
            FAIL() << "the test desktop's sound server has no output device";
        GTEST_SKIP() << "no sound server";
    }
    const SoundServerLock soundServer; // no other test plays into the sink meanwhile
    MonitorRecorder recorder;
    if (!recorder.start())
        GTEST_SKIP() << "cannot record the sink's monitor";

    QtClipPlayerFactory factory;
    const std::shared_ptr<ClipPlayer> player = factory.createFromWav(auroraStartImage());
    ASSERT_TRUE(player);
    // The start cue is 35280 frames at 44100 Hz, which is 0.8 s.
    EXPECT_DOUBLE_EQ(player->duration(), 0.8);
    player->setCurrentTime(0);
    player->play();
    // 1.5 s of recorded samples leaves room around the 0.8 s cue.
    ASSERT_TRUE(recorder.waitForSeconds(1.5));
    const std::vector<qint16> captured = recorder.stop();

    // Measure how long the sound stays clearly above the floor, captured and as synthesised.
    constexpr int threshold = 100;
    // Returns the time from the first to the last sample above threshold and hands back the peak
    // through peak; nothing above threshold gives 0. For example, first at sample 441 and last at
    // 35721 gives 35280 / 44100 = 0.8 s.
    auto audibleSpan = [](const std::vector<qint16> &samples, int &peak) {
        long first = -1, last = -1;
        peak = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            const int level = std::abs(int(samples[i]));
            peak = std::max(peak, level);
            if (level > threshold) {
                if (first < 0)
                    first = long(i);
                last = long(i);
            }
        }
        return first < 0 ? 0.0 : double(last - first) / 44100.0;
    };
    const QByteArray image = auroraStartImage();
    // The first 44 bytes, the WAV header, are skipped; the rest are 16-bit little-endian mono
    // samples.
    std::vector<qint16> synthesised(size_t(image.size() - 44) / 2);
    for (size_t i = 0; i < synthesised.size(); ++i)
        synthesised[i] = qFromLittleEndian<qint16>(image.constData() + 44 + 2 * i);
    int expectedPeak = 0, capturedPeak = 0;
    const double expectedSpan = audibleSpan(synthesised, expectedPeak);
    const double capturedSpan = audibleSpan(captured, capturedPeak);
    // A peak at or below threshold means nothing audible was captured; the message reports how
    // many samples arrived.
    ASSERT_GT(capturedPeak, threshold) << captured.size() << " samples captured";
    // The captured peak may differ from the synthesised one by up to a quarter of it either way.
    EXPECT_NEAR(capturedPeak, expectedPeak, expectedPeak / 4);
    // Audible from its first notes to the end of its decay, not cut short.
    EXPECT_GE(capturedSpan, expectedSpan - 0.03) << "expected about " << expectedSpan << " s";
}

// Passing means only that nothing crashes or hangs: replaying from the middle, seeking to NaN and
// releasing the last reference while the cue still sounds.
TEST(QtClipPlayer, RestartingAndDroppingAPlayingCueIsSafe)
{
    QtClipPlayerFactory factory;
    // Bytes that are not a WAV image yield no player.
    EXPECT_FALSE(factory.createFromWav(QByteArray("not a sound")));
    std::shared_ptr<ClipPlayer> player = factory.createFromWav(auroraStartImage());
    if (!player)
        GTEST_SKIP() << "no sound server";
    player->play();
    QTest::qWait(50);
    player->setCurrentTime(0.4);
    player->play();
    player->setCurrentTime(std::numeric_limits<double>::quiet_NaN());
    player->play();
    QTest::qWait(50);
    player.reset(); // while it plays
}

// A process without any sound server: started as a child with a server address that does not exist.
TEST(QtClipPlayerWithoutSoundServer, NothingIsCreatedAndNothingCrashes)
{
    // Only the child runs this branch: the parent below sets this variable in the child's
    // environment.
    if (qEnvironmentVariableIsSet("TALWEN_NO_SOUND_SERVER_CHILD")) {
        QtClipPlayerFactory factory;
        EXPECT_FALSE(factory.createFromWav(auroraStartImage()));
        QTemporaryDir dir;
        UserDefaults defaults(dir.path() + QStringLiteral("/defaults.json"));
        SoundPlayer sound(defaults, factory);
        EXPECT_FALSE(sound.startPlayer());
        EXPECT_FALSE(sound.stopPlayer());
        EXPECT_FALSE(sound.errorPlayer());
        sound.preview(SoundEffectStyle::softTick);
        sound.setStyle(SoundEffectStyle::upUp);
        QTest::qWait(100);
        return;
    }

    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TALWEN_NO_SOUND_SERVER_CHILD"), QStringLiteral("1"));
    // Points the sound client at a socket path inside an empty temporary directory, so connecting
    // cannot succeed.
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + runtime.path() + QStringLiteral("/no-server"));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime.path());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same executable filtered to this test, so the child takes the branch above.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=QtClipPlayerWithoutSoundServer.*")});
    // A hung child fails here after 60 s.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Checks the gtest summary, so a child that ran no test at all cannot pass on its exit code
    // alone.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace
