// The polish practice step as a new user meets it on a desktop: another application's line edit
// has the focus, the user presses the record chord (read from the X server through XInput2),
// speaks into the microphone (a tone played into the sound server's null sink, which the virtual
// microphone records), presses the chord again, and the polished answer appears in the step's box
// and is pasted into that other application — never into Talwen.
#include "Onboarding/OnboardingRig.h"

#include "UI/Onboarding/PracticeStepModel.h"
#include "UI/Onboarding/PracticeStepView.h"
#include "support/NullSinkTone.h"
#include "support/SoundServerLock.h"
#include "support/X11InputLock.h"
#include "support/X11PasteTarget.h"
#include "support/XTestKeyboard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTextEdit>
#include <QtEndian>

#include <cstdlib>

using namespace onboarding_testing;
using namespace std::chrono_literals;
using testing_support::PasteTargetProcess;
using testing_support::XTestKeyboard;

namespace {

[[maybe_unused]] ::testing::Environment *const pasteTargetEnvironment =
    ::testing::AddGlobalTestEnvironment(new testing_support::PasteTargetEnvironment);

// The loudest sample of 16-bit little-endian audio frames.
int peakOf(const QList<QByteArray> &frames)
{
    int peak = 0;
    for (const QByteArray &frame : frames)
        for (qsizetype at = 0; at + 1 < frame.size(); at += 2)
            peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(frame.constData() + at))));
    return peak;
}

// Whether any editable widget of this process holds `text`.
bool anEditableWidgetHolds(const QString &text)
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *line = qobject_cast<QLineEdit *>(widget); line && line->text().contains(text))
            return true;
        if (auto *edit = qobject_cast<QTextEdit *>(widget); edit && edit->toPlainText().contains(text))
            return true;
        if (auto *plain = qobject_cast<QPlainTextEdit *>(widget); plain && plain->toPlainText().contains(text))
            return true;
    }
    return false;
}

TEST(X11OnboardingPractice, TheRecordChordTwiceShowsThePolishedAnswerAndPastesItIntoTheFocusedWindow)
{
    if (!testing_support::onX11())
        GTEST_SKIP() << "needs an X11 display (QT_QPA_PLATFORM=xcb)";
    if (const std::optional<QString> reason = testing_support::NullSinkTone::unavailable())
        GTEST_SKIP() << reason->toStdString();
    const testing_support::NullSinkTone tone(2, 440);
    ASSERT_TRUE(tone.isWritten());

    // Keys of other test programs would reach the target, and their tones our microphone.
    X11InputLock inputLock;
    const SoundServerLock soundServer;
    XTestKeyboard keyboard;
    if (!keyboard.isAvailable())
        GTEST_SKIP() << "no XTEST on this display";

    const QString recognised = QStringLiteral("这是一个，这真的是一个非常好用的语音输入键盘。嗯呃");
    const QString polished = QStringLiteral("这是一个非常好用的语音输入键盘。");
    OnboardingRig rig(ShellRig::Microphone::desktop, ShellRig::Keyboard::desktop);
    rig.backend.route("POST", "/polish-plus", ScriptedResponse::json(200, QJsonObject{{"text", polished}}));
    rig.state().setSoundEnabled(false);
    rig.setUpAndSettle();
    HotkeySpec rightControl;
    rightControl.control = HotkeySide::right;
    rig.controller().updateRecordHotkey(rightControl);
    ASSERT_NE(rig.controller().hotkeyManager(), nullptr);

    OnboardingView &view = rig.buildView();
    rig.goTo(OnboardingStep::polishTest);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto *step = qobject_cast<PracticeStepView *>(view.stepView());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->shownResult(), QStringLiteral("按下快捷键开始录音"));

    // The other application opens over Talwen and takes the keyboard focus.
    PasteTargetProcess target(QStringLiteral("X11OnboardingPractice.*"));
    ASSERT_TRUE(target.process.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return target.saw("ready"); }, 10s)) << "the target never had the focus";
    ASSERT_TRUE(waitUntil([&] { return !view.isActiveWindow(); }, 5s));

    // First press: the dictation starts and reaches the recognition service.
    keyboard.key("Control_R", true);
    const bool started = waitUntil([&] { return rig.state().isRecording(); }, 5s);
    keyboard.key("Control_R", false);
    ASSERT_TRUE(started) << "the record chord was not seen";
    ASSERT_TRUE(waitUntil([&] {
        return !rig.recognition.connections().isEmpty() && rig.recognition.connections().last().config.has_value();
    }, 10s));
    EXPECT_EQ(step->shownResult(), QStringLiteral("录音中…说完再按一次结束"));

    // The user speaks: the virtual microphone's sound reaches the service.
    QProcess speaker;
    ASSERT_TRUE(tone.play(speaker));
    EXPECT_TRUE(waitUntil([&] { return peakOf(rig.recognition.connections().last().binaryFrames) > 3000; }, 5s))
        << "the tone never reached the recognition service";
    rig.recognition.send(int(rig.recognition.connections().size()) - 1,
                         FakeRecognitionService::resultMessage({FakeRecognitionService::finalToken(recognised, 0, 1500)}));
    ASSERT_TRUE(waitUntil([&] { return rig.state().currentTranscript() == recognised; }, 5s));
    EXPECT_EQ(step->shownResult(), QStringLiteral("录音中…说完再按一次结束")) << "the box never shows the text as recognised";

    // Second press: the answer comes back polished, into the box and into the other application.
    keyboard.key("Control_R", true);
    const bool stopping = waitUntil([&] { return rig.state().isPolishing() || !rig.state().isRecording(); }, 5s);
    keyboard.key("Control_R", false);
    ASSERT_TRUE(stopping) << "the second press was not seen";
    EXPECT_TRUE(waitUntil([&] { return step->shownResult() == polished; }, 15s))
        << "the box shows: " << step->shownResult().toStdString();
    EXPECT_TRUE(rig.flow().polishTestPassed());
    EXPECT_TRUE(rig.flow().canContinue());
    EXPECT_TRUE(waitUntil([&] { return target.text == polished; }, 5s))
        << "the target holds: " << target.text.toStdString();

    const auto polish = rig.backend.requestsTo("POST", "/polish-plus");
    ASSERT_EQ(polish.size(), 1);
    EXPECT_EQ(polish[0].json()["text"].toString(), recognised);
    EXPECT_FALSE(anEditableWidgetHolds(polished)) << "a Talwen widget received the paste";
    EXPECT_FALSE(view.isActiveWindow());
    speaker.waitForFinished(5000);
}

} // namespace
