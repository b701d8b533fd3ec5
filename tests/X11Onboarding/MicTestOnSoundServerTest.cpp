// The microphone test on the test desktop's sound server: a tone played into the null sink reaches
// the virtual microphone and passes; silence reports a fault after its five seconds.
#include "Onboarding/OnboardingRig.h"

#include "UI/Onboarding/MicLevelMonitor.h"
#include "UI/Onboarding/MicTestStepModel.h"
#include "support/SoundServerLock.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace onboarding_testing;
using namespace std::chrono_literals;

namespace {

struct DesktopMicTest {
    OnboardingRig rig;
    std::unique_ptr<OnboardingFlowModel> flow = rig.makeFlow();
    std::unique_ptr<MicTestStepModel> model = std::make_unique<MicTestStepModel>(
        new MicLevelMonitor(makePlatformAudioInput()),
        flow->flag(&OnboardingFlowModel::micTestPassed, &OnboardingFlowModel::setMicTestPassed),
        flow->flag(&OnboardingFlowModel::micFault, &OnboardingFlowModel::setMicFault), TimerSource::qt());
};

TEST(X11OnboardingMicTest, AToneIntoTheNullSinkPassesAndSilenceFaults)
{
    if (QMediaDevices::defaultAudioInput().isNull())
        GTEST_SKIP() << "no audio input device";
    const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    const QString paplay = QStandardPaths::findExecutable(QStringLiteral("paplay"));
    if (sox.isEmpty() || paplay.isEmpty())
        GTEST_SKIP() << "sox or paplay missing";
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_EQ(QProcess::execute(sox, {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
                                      QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                      QStringLiteral("16"), wav, QStringLiteral("synth"), QStringLiteral("2"),
                                      QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"),
                                      QStringLiteral("0.5")}),
              0);
    const SoundServerLock soundServer;

    {
        DesktopMicTest silent;
        QElapsedTimer clock;
        clock.start();
        silent.model->appear();
        ASSERT_TRUE(silent.model->monitor()->isRunning());
        EXPECT_TRUE(waitUntil([&] { return silent.flow->micFault(); }, 6s));
        EXPECT_GE(clock.elapsed(), 4900);
        EXPECT_FALSE(silent.flow->micTestPassed());
        silent.model->disappear();
    }
    {
        DesktopMicTest tone;
        tone.model->appear();
        QProcess player;
        player.start(paplay, {QStringLiteral("--device=nullsink"), wav});
        ASSERT_TRUE(player.waitForStarted(5000));
        EXPECT_TRUE(waitUntil([&] { return tone.flow->micTestPassed(); }, 4s));
        EXPECT_FALSE(tone.flow->micFault());
        player.waitForFinished(5000);
        tone.model->disappear();
    }
}

} // namespace
