// A translated call through the test desktop's sound server: its null sink is the default output
// and its monitor, remapped as "micsim", the default microphone. What the far end says is played
// into the sink and so comes back up through the microphone.
#include "Core/TranslationCallAudio.h"
#include "UI/Main/Pages/TranslationCall/TranslationCallModel.h"
#include "fakes/FakeCallBackend.h"
#include "support/RunSync.h"
#include "support/SoundServerLock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <numbers>

using testing_support::runSync;
using testing_support::waitUntil;

namespace {

// Goertzel power of `frequency` over `n` samples starting at `from`, taking the samples to be at
// 16 kHz; the caller must keep from + n within x. For 1000 Hz, w = 2π·1000/16000 = π/8 and coeff =
// 2cos(π/8) ≈ 1.848.
double powerAt(const std::vector<double> &x, size_t from, size_t n, double frequency)
{
    const double w = 2 * std::numbers::pi * frequency / 16000.0;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + n; ++i) {
        const double s0 = x[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The Goertzel squared magnitude from the last two states. It grows with n, so only results
    // over equal windows are compared.
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// Whether some 100 ms of the samples hold mostly `frequency`.
bool carries(const std::vector<double> &samples, double frequency)
{
    // 1600 samples are 100 ms at 16 kHz. Windows step by 800, so they overlap by half, and fewer
    // than 1600 samples always give false.
    constexpr size_t window = 1600;
    for (size_t from = 0; from + window <= samples.size(); from += window / 2) {
        const double wanted = powerAt(samples, from, window, frequency);
        // A neighbouring frequency 1.37 times higher (1370 Hz for a 1000 Hz tone) is the reference
        // that the wanted tone must beat twenty-fold.
        const double other = powerAt(samples, from, window, frequency * 1.37);
        double energy = 0;
        for (size_t i = from; i < from + window; ++i)
            energy += samples[i] * samples[i];
        // The energy floor is 1600 × 1e-4 = 0.16, a mean square of 1e-4 or an RMS of 0.01 of full
        // scale, so a near-silent window never counts whatever its ratio.
        if (energy > window * 1e-4 && wanted > 20 * other)
            return true;
    }
    return false;
}

// Joins the binary frames from index `from` on into one signal. Each pair of bytes is read as a
// little-endian 16-bit sample scaled to [-1, 1); text frames are skipped and an odd trailing byte
// is dropped.
std::vector<double> samplesOf(const QList<fakes::EventFrame> &frames, qsizetype from)
{
    std::vector<double> out;
    for (qsizetype f = from; f < frames.size(); ++f) {
        if (!frames[f].binary)
            continue;
        for (qsizetype i = 0; i + 1 < frames[f].data.size(); i += 2)
            out.push_back(qFromLittleEndian<qint16>(frames[f].data.constData() + i) / 32768.0);
    }
    return out;
}

qsizetype binaryCount(const QList<fakes::EventFrame> &frames)
{
    return std::count_if(frames.begin(), frames.end(), [](const fakes::EventFrame &f) { return f.binary; });
}

// Source outputs (capture streams) of this process on the sound server.
int ourSourceOutputs()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("source-outputs")});
    // Gives -1 when pactl does not finish within 5 s, which fails every check here that expects 0.
    if (!pactl.waitForFinished(5000))
        return -1;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString listing = QString::fromUtf8(pactl.readAllStandardOutput());
    // Counts this process's streams by the process id property in the listing.
    return int(listing.count(QStringLiteral("application.process.id = \"") + pid + QLatin1Char('"')));
}

// 16 kHz mono 16-bit PCM of a sine.
QByteArray sinePcm(double frequency, double seconds)
{
    // 0.9 s gives 14400 samples and 28800 bytes; the amplitude of 12000 stays below the 16-bit
    // limit of 32767.
    const auto n = qsizetype(seconds * 16000);
    QByteArray out(n * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        qToLittleEndian<qint16>(qint16(12000 * std::sin(2 * std::numbers::pi * frequency * double(i) / 16000.0)),
                                out.data() + i * 2);
    return out;
}

TEST(SoundServerTest, ACallCarriesTheMicrophoneUpAndTheFarEndToTheSpeaker)
{
    if (QMediaDevices::defaultAudioInput().isNull() || QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "no sound server";
    const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    const QString paplay = QStandardPaths::findExecutable(QStringLiteral("paplay"));
    if (sox.isEmpty() || paplay.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        GTEST_SKIP() << "sox, paplay or pactl missing";
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    // sox writes 0.8 s of a 1000 Hz sine at half volume as 48 kHz stereo 16-bit WAV. paplay plays
    // it into the device named nullsink, so it reaches the call only through the sound server.
    ASSERT_EQ(QProcess::execute(sox, {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
                                      QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                      QStringLiteral("16"), wav, QStringLiteral("synth"), QStringLiteral("0.8"),
                                      QStringLiteral("sine"), QStringLiteral("1000"), QStringLiteral("vol"),
                                      QStringLiteral("0.5")}),
              0);
    // Returns once paplay has exited or after 10 s; a failed start is recorded but the wait still
    // runs.
    auto playTone = [&] {
        QProcess player;
        player.start(paplay, {QStringLiteral("--device=nullsink"), wav});
        EXPECT_TRUE(player.waitForStarted(5000));
        // The event loop keeps running meanwhile: the call's socket and audio go on.
        EXPECT_TRUE(waitUntil([&] { return player.state() == QProcess::NotRunning; }, std::chrono::seconds(10)));
    };

    const SoundServerLock soundServer;
    fakes::FakeCallBackend backend;
    const QString id = QStringLiteral("tr_sound");
    backend.setTranslationCallId(id);
    TranslationCallModel model;
    model.setPhoneDigits(QStringLiteral("812345678"));
    runSync(model.dial());
    // The socket must be open before the first tone, so that the checks below show what an open
    // session does before ready_for_audio.
    ASSERT_TRUE(waitUntil([&] { return model.session() && model.session()->isOpen(); }));

    // Before the backend is ready for audio nothing is captured or sent.
    playTone();
    EXPECT_EQ(binaryCount(backend.translationFramesReceived(id)), 0);
    // No capture stream of this process exists yet, so the microphone stays closed until the
    // backend reports it is ready for audio.
    EXPECT_EQ(ourSourceOutputs(), 0);

    backend.pushTranslationStatus(id, QStringLiteral("ready_for_audio"));
    // This status makes the model create its audio; until then audio() stays null.
    ASSERT_TRUE(waitUntil([&] { return model.audio() != nullptr; }));
    playTone();
    // Polls for up to 8 s until some 100 ms of everything sent so far carries the 1000 Hz tone.
    ASSERT_TRUE(waitUntil([&] { return carries(samplesOf(backend.translationFramesReceived(id), 0), 1000); },
                          std::chrono::seconds(8)));
    for (const auto &frame : backend.translationFramesReceived(id)) {
        if (frame.binary) {
            // Each uplink frame holds 1280 bytes: 640 samples, or 40 ms at 16 kHz mono 16-bit.
            ASSERT_EQ(frame.data.size(), 1280);
        }
    }

    // The far end speaks: 500 Hz goes to the speaker, the sink's monitor hears it.
    const qsizetype mark = backend.translationFramesReceived(id).size();
    const QByteArray farEnd = sinePcm(500, 0.9);
    // 3200 bytes are 1600 samples, 100 ms, so the 28800 bytes go out as nine frames.
    for (qsizetype at = 0; at < farEnd.size(); at += 3200)
        backend.pushTranslation(id, fakes::EventFrame::binaryFrame(farEnd.mid(at, 3200)));
    // 500 Hz shows up in the uplink only if playback reached the null sink and capture picked it
    // up again through its monitor.
    EXPECT_TRUE(waitUntil([&] { return carries(samplesOf(backend.translationFramesReceived(id), mark), 500); },
                          std::chrono::seconds(8)));

    runSync(model.hangup());
    ASSERT_TRUE(waitUntil([&] { return backend.translationSocketEnded(id); }));
    // The client closes with code 1001 after hangup.
    EXPECT_EQ(backend.translationClientCloseCode(id), std::optional<int>(1001));
    // After hangup the capture stream is released and the count falls back to 0.
    EXPECT_TRUE(waitUntil([&] { return ourSourceOutputs() == 0; }));
}

} // namespace
