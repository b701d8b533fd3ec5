// The onboarding by keyboard alone: on every step Tab reaches each control in reading order and
// Shift+Tab retraces it; Return on "continue" moves on as its click does; on the hotkey steps
// Return on "change the shortcut" opens the capture sheet, and Escape closes it with the focus back.
#include "OnboardingRig.h"

#include "UI/Common/HotkeyCaptureSheet.h"
#include "UI/Common/KitButton.h"
#include "Calls/QtPrinters.h"
#include "support/AccessibilityCheck.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

using namespace onboarding_testing;
using Step = OnboardingStep;

namespace {

TEST(OnboardingKeyboard, EveryStepIsReachedByTabAndContinueByReturn)
{
    OnboardingRig rig;
    rig.state().setHasAccessibilityPermission(true);
    OnboardingView &view = rig.buildView();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    for (const Step step : {Step::accessibility, Step::microphone, Step::micTest, Step::recordHotkey, Step::modeHotkey,
                            Step::modeIntro, Step::polishTest, Step::translateTest, Step::signIn}) {
        SCOPED_TRACE(OnboardingSteps::rawValue(step));
        rig.goTo(step);
        QCoreApplication::processEvents();
        EXPECT_EQ(AccessibilityCheck::keyboardFaults(&view), QStringList{});

        QAbstractButton *forward = view.forwardButton();
        if (rig.flow().forwardControl() != OnboardingFlowModel::ForwardControl::continueButton || !forward->isVisible()
            || !forward->isEnabled())
            continue;
        ASSERT_TRUE(AccessibilityCheck::tabTo(forward, AccessibilityCheck::firstControl(&view)));
        QTest::keyClick(forward, Qt::Key_Return);
        flushDeletes();
        EXPECT_GT(OnboardingSteps::rawValue(rig.flow().currentStep()), OnboardingSteps::rawValue(step));
    }
}

TEST(OnboardingKeyboard, ReturnOpensTheCaptureSheetAndEscapeGivesTheFocusBack)
{
    OnboardingRig rig;
    rig.setUp();
    OnboardingView &view = rig.buildView();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    for (const Step step : {Step::recordHotkey, Step::modeHotkey}) {
        SCOPED_TRACE(OnboardingSteps::rawValue(step));
        rig.goTo(step);
        auto *replace = view.stepView()->findChild<QAbstractButton *>(QStringLiteral("hotkeyReplace"));
        ASSERT_TRUE(replace);
        ASSERT_TRUE(AccessibilityCheck::tabTo(replace, AccessibilityCheck::firstControl(&view)));
        QTest::keyClick(replace, Qt::Key_Return);
        ASSERT_NE(view.captureSheet(), nullptr);
        EXPECT_TRUE(rig.flow().captureSheetRole().has_value());
        // The sheet is a window of its own: the desktop makes it the active one.
        QApplication::setActiveWindow(view.captureSheet());
        QTest::keyClick(view.captureSheet(), Qt::Key_Escape);
        flushDeletes();
        EXPECT_EQ(view.captureSheet(), nullptr);
        EXPECT_EQ(rig.flow().captureSheetRole(), std::nullopt);
        EXPECT_EQ(rig.flow().currentStep(), step);
        // The window's focus is still on the button when it is active again.
        EXPECT_EQ(view.focusWidget(), replace);
        QApplication::setActiveWindow(&view);
    }
}

} // namespace
