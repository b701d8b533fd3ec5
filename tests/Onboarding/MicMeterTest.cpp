// The microphone test's level meter to a screen reader: a named level indicator whose value (0–100)
// is the newest level, and whose changes are announced a few times a second at most, the last
// value of a burst included.
#include "OnboardingRig.h"

#include "UI/Onboarding/MicLevelBars.h"
#include "UI/Onboarding/MicTestStepModel.h"
#include "UI/Onboarding/MicTestStepView.h"
#include "Utilities/L10n.h"

#include "support/RunSync.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>

namespace {

using namespace onboarding_testing;
using namespace std::chrono_literals;
using testing_support::waitUntil;

QAccessibleInterface *face(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

TEST(MicMeter, IsANamedIndicatorWhoseValueIsTheNewestLevel)
{
    MicLevelBars bars(MicTestStepModel::historyLength);
    QAccessibleInterface *meter = face(&bars);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->role(), QAccessible::ProgressBar);
    EXPECT_EQ(meter->text(QAccessible::Name), L("mic.test.level"));
    EXPECT_NE(meter->text(QAccessible::Name), QStringLiteral("mic.test.level"));
    QAccessibleValueInterface *value = meter->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
    EXPECT_EQ(value->currentValue().toInt(), 0) << "silent before any level";

    const struct {
        QList<float> levels;
        int percent;
    } cases[] = {
        {{0.0f, 0.0f, 0.42f}, 42},
        {{0.9f, 0.1f}, 10},          // the newest entry, not the loudest
        {{0.5f, 0.996f}, 100},       // rounded
        {{0.3f, 0.004f}, 0},
        {{0.7f, 1.0f}, 100},
        {{}, 0},
    };
    for (const auto &c : cases) {
        bars.setLevels(c.levels);
        EXPECT_EQ(value->currentValue().toInt(), c.percent) << c.percent;
        EXPECT_EQ(meter->text(QAccessible::Value), QString::number(c.percent) + QLatin1Char('%'));
    }
    // A reader cannot move a meter.
    value->setCurrentValue(55);
    EXPECT_EQ(value->currentValue().toInt(), 0);
    EXPECT_TRUE(meter->state().readOnly);
}

// A burst of levels, as the microphone delivers them (one per buffer): the first change is
// announced at once, the rest of the burst once, with its last value, no sooner than the interval.
TEST(MicMeter, ABurstIsAnnouncedOnceAtOnceAndOnceWithItsLastValue)
{
    MicLevelBars bars(MicTestStepModel::historyLength);
    QSignalSpy announced(&bars, &MicLevelBars::levelAnnounced);
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= 40; ++i)
        bars.setLevels({0.0f, float(i) / 50.0f});
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.at(0).at(0).toInt(), 2);
    ASSERT_TRUE(waitUntil([&] { return announced.size() >= 2; }, 5s));
    EXPECT_GE(clock.elapsed(), MicLevelBars::announceMilliseconds - 1);
    EXPECT_EQ(announced.at(1).at(0).toInt(), 80) << "the burst's last value";
    // Nothing more to say: no further announcement follows.
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < MicLevelBars::announceMilliseconds * 2)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(announced.size(), 2);
    // An unchanged value is not announced again.
    bars.setLevels({0.3f, 0.8f});
    QCoreApplication::processEvents();
    EXPECT_EQ(announced.size(), 2);
}

// Levels for more than a second at the microphone's pace: the announcements stay a few a second,
// never closer together than the interval, and the value heard last is the level shown last.
TEST(MicMeter, SteadyLevelsAreAnnouncedAFewTimesASecond)
{
    MicLevelBars bars(MicTestStepModel::historyLength);
    QList<qint64> times;
    QList<int> values;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&bars, &MicLevelBars::levelAnnounced, &bars, [&](int percent) {
        times << clock.elapsed();
        values << percent;
    });
    int step = 0;
    while (clock.elapsed() < 1200) {
        bars.setLevels({0.0f, float(step % 90 + 5) / 100.0f});
        ++step;
        QElapsedTimer buffer;
        buffer.start();
        while (buffer.elapsed() < 20)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    const qint64 spent = clock.elapsed();
    ASSERT_TRUE(waitUntil([&] { return !values.isEmpty() && values.constLast() == bars.levelPercent(); }, 5s));
    ASSERT_GE(step, 10);
    EXPECT_GE(values.size(), 2);
    EXPECT_LE(values.size(), spent / MicLevelBars::announceMilliseconds + 2) << step << " levels";
    for (qsizetype i = 1; i < times.size(); ++i)
        EXPECT_GE(times.at(i) - times.at(i - 1), MicLevelBars::announceMilliseconds - 1) << i;
}

// The step as a user meets it: a tone on the microphone moves the meter's value with the bars.
TEST(MicMeter, FollowsTheMicrophoneInTheStep)
{
    OnboardingRig rig;
    rig.setUp();
    OnboardingView &view = rig.buildView();
    rig.goTo(OnboardingStep::micTest);
    auto *step = qobject_cast<MicTestStepView *>(view.stepView());
    ASSERT_NE(step, nullptr);
    QAccessibleInterface *meter = face(step->levelBars());
    ASSERT_NE(meter, nullptr);
    ASSERT_NE(meter->valueInterface(), nullptr);
    EXPECT_EQ(meter->valueInterface()->currentValue().toInt(), 0);
    ASSERT_EQ(rig.microphones.size(), 1u);
    rig.microphones.back()->play(FakeAudioInput::tone(300, 0.2, {48000, 1}, 0.5f), 1024);
    ASSERT_TRUE(waitUntil([&] { return meter->valueInterface()->currentValue().toInt() > 0; }));
    const float newest = step->model()->history().constLast();
    EXPECT_EQ(meter->valueInterface()->currentValue().toInt(), int(std::lround(newest * 100)));
}

} // namespace
