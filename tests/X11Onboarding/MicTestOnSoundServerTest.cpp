// The microphone test on the test desktop's sound server: a tone played into the null sink reaches
// the virtual microphone and passes; silence reports a fault after its five seconds.
#include "Onboarding/OnboardingRig.h"

#include "UI/Onboarding/MicLevelMonitor.h"
#include "UI/Onboarding/MicTestStepModel.h"
#include "support/NullSinkTone.h"
#include "support/SoundServerLock.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

using namespace onboarding_testing;
using namespace std::chrono_literals;

namespace {

// Each instance builds its own rig, flow and step model. Members initialise in declaration order,
// so `flow` exists before `model` binds its pass and fault flags to the flow's getters and
// setters, and `rig` outlives both.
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
    if (const std::optional<QString> reason = testing_support::NullSinkTone::unavailable())
        GTEST_SKIP() << reason->toStdString();
    const testing_support::NullSinkTone sound(2, 440);
    ASSERT_TRUE(sound.isWritten());
    // Held across both phases so that tones played by other test programs cannot reach the virtual
    // microphone and turn the silent phase into a pass.
    const SoundServerLock soundServer;

    {
        // Silent phase: no tone is played, so only the fault flag may go up. The 6 s wait leaves
        // room after the five seconds, and 4900 ms allows 100 ms of timer slack.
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
        // The monitor is already running before the tone starts. A pass must then arrive within 4
        // s, which is within the 2 s tone plus some startup delay.
        tone.model->appear();
        QProcess player;
        ASSERT_TRUE(sound.play(player));
        EXPECT_TRUE(waitUntil([&] { return tone.flow->micTestPassed(); }, 4s));
        EXPECT_FALSE(tone.flow->micFault());
        // Waits up to 5 s for the player to end before `player` and `tone` go out of scope.
        player.waitForFinished(5000);
        tone.model->disappear();
    }
}

} // namespace
