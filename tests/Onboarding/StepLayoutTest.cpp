// The flow's steps as the window shows them: every line of every text, key caps at their size, the
// one window background behind the sign-in step, and the motion between steps and of the level bars.
#include "OnboardingRig.h"

#include "UI/Common/KeyCapView.h"
#include "UI/Common/KitButton.h"
#include "UI/Login/LoginView.h"
#include "UI/Onboarding/AccessibilityTutorialMock.h"
#include "UI/Onboarding/MicLevelBars.h"
#include "UI/Onboarding/MicTestStepView.h"
#include "UI/Onboarding/PermissionsStepView.h"
#include "UI/Onboarding/ProgressStrip.h"
#include "Utilities/L10n.h"
#include "support/SettledView.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QVariantAnimation>

using namespace onboarding_testing;
using namespace std::chrono_literals;
using Step = OnboardingStep;
using testing_support::cutLabels;
using testing_support::settleLayouts;

namespace {

// The window's content area at its smallest, at the size it opens at, and larger.
const QSize kWindowSizes[] = {QSize(960, 640), QSize(1180, 760), QSize(1280, 800)};

TEST(OnboardingStepLayout, EveryStepGetsTheHeightItsContentNeeds)
{
    const Step steps[] = {Step::accessibility, Step::microphone, Step::micTest,  Step::recordHotkey,
                          Step::modeHotkey,    Step::modeIntro,  Step::polishTest, Step::translateTest};
    // Each window size gets its own rig and view.
    for (const QSize size : kWindowSizes) {
        OnboardingRig rig;
        OnboardingView &view = rig.buildView(false);
        testing_support::showSettled(view, size);
        for (const Step step : steps) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " step " << int(step));
            rig.goTo(step);
            settleLayouts();
            QWidget *stepView = view.stepView();
            // No label in the step may show truncated text.
            EXPECT_EQ(cutLabels(stepView), QStringList());
            // The step lies between the progress strip and the buttons.
            EXPECT_GE(stepView->mapTo(&view, QPoint(0, 0)).y(), view.progressStrip()->geometry().bottom());
            // A visible key cap must never be squeezed below its preferred height.
            for (const KeyCapView *cap : stepView->findChildren<KeyCapView *>())
                if (cap->isVisible())
                    EXPECT_GE(cap->height(), cap->sizeHint().height()) << testing_support::objectPath(cap).toStdString();
        }
    }
}

// Where a step paints: the union of its visible widgets that hold no visible widget of their own,
// in the coordinates of `view`.
QRect paintedExtent(QWidget *stepView, QWidget *view)
{
    // Starts empty and grows by union, so a step with no visible leaf widget yields an empty
    // rectangle.
    QRect extent;
    for (QWidget *w : stepView->findChildren<QWidget *>()) {
        // Hidden or zero-sized widgets paint nothing.
        if (!w->isVisibleTo(view) || w->width() <= 0 || w->height() <= 0)
            continue;
        // A widget holding a visible child widget counts as a container. Only leaves count, so a
        // container's padding is not taken for painted content.
        bool leaf = true;
        for (QObject *child : w->children())
            if (auto *inner = qobject_cast<QWidget *>(child); inner && inner->isVisibleTo(view))
                leaf = false;
        if (leaf)
            extent |= QRect(w->mapTo(view, QPoint(0, 0)), w->size());
    }
    return extent;
}

TEST(OnboardingStepLayout, EveryStepStandsClearOfTheStripAndOfTheButtons)
{
    const Step steps[] = {Step::accessibility, Step::microphone, Step::micTest,     Step::recordHotkey, Step::modeHotkey,
                          Step::modeIntro,     Step::polishTest, Step::translateTest, Step::signIn};
    for (const QSize size : {QSize(960, 640), QSize(1280, 800)}) {
        OnboardingRig rig;
        OnboardingView &view = rig.buildView(false);
        testing_support::showSettled(view, size);
        for (const Step step : steps) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " step " << int(step));
            rig.goTo(step);
            settleLayouts();
            const QRect content = paintedExtent(view.stepView(), &view);
            // Without painted content, the gap checks below would be meaningless.
            ASSERT_FALSE(content.isEmpty());
            const int stripBottom = view.progressStrip()->geometry().bottom();
            // With no button visible, the bar is taken to start at the view's bottom edge.
            int barTop = view.height();
            for (QWidget *button : {static_cast<QWidget *>(view.backButton()), static_cast<QWidget *>(view.forwardButton())})
                if (button->isVisibleTo(&view))
                    barTop = qMin(barTop, button->mapTo(&view, QPoint(0, 0)).y());
            // The strip's own padding above, the buttons' below: the step keeps the flow's gap to both.
            EXPECT_GE(content.top() - stripBottom - 1, OnboardingView::stepGap)
                << "strip ends at " << stripBottom << ", the step begins at " << content.top();
            EXPECT_GE(barTop - content.bottom() - 1, OnboardingView::stepGap)
                << "the step ends at " << content.bottom() << ", the buttons begin at " << barTop;
            // This reduces to height − barTop − button height and requires at least 31. It assumes
            // the forward button's top is barTop. For example, 640 − 570 − 38 = 32.
            EXPECT_GE(view.height() - 1 - barTop - view.forwardButton()->height() + 1, 32 - 1) << "the bar keeps its bottom padding";
            // Centred: the room above and below differs by little.
            EXPECT_LE(qAbs((content.top() - stripBottom) - (barTop - content.bottom())), 2 * OnboardingView::stepGap);
        }
    }
}

TEST(OnboardingStepLayout, TheAccessibilityHintStandsClearBelowThePicture)
{
    for (const QSize size : kWindowSizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        OnboardingRig rig;
        OnboardingView &view = rig.buildView(false);
        testing_support::showSettled(view, size);
        auto *step = qobject_cast<PermissionsStepView *>(view.stepView());
        ASSERT_NE(step, nullptr);
        AccessibilityTutorialMock *mock = step->mock();
        ASSERT_NE(mock, nullptr);
        QLabel *hint = nullptr;
        // The hint is found by its localized text; if several labels match, the last one wins.
        for (QLabel *label : step->findChildren<QLabel *>())
            if (label->text() == L("acc.hint"))
                hint = label;
        ASSERT_NE(hint, nullptr);
        // At least 12 px must separate the picture's bottom edge from the hint's top edge.
        EXPECT_GE(hint->geometry().top() - mock->geometry().bottom(), 12);
        EXPECT_GE(mock->height(), mock->sizeHint().height());
    }
}

TEST(OnboardingStepLayout, TheMicrophoneStatusRowFollowsEachText)
{
    OnboardingRig rig;
    OnboardingView &view = rig.buildView(false);
    testing_support::showSettled(view, QSize(960, 640));
    rig.goTo(Step::micTest);
    settleLayouts();
    auto *step = qobject_cast<MicTestStepView *>(view.stepView());
    ASSERT_NE(step, nullptr);
    QLabel *status = step->findChild<QLabel *>(QStringLiteral("micTestStatus"));
    ASSERT_NE(status, nullptr);
    // True when the label is not cut, its right edge lies inside its row, and the row's right edge
    // lies inside the step.
    const auto showsWholeText = [&] {
        settleLayouts();
        const QWidget *row = status->parentWidget();
        return !testing_support::isCut(status) && status->geometry().right() < row->width()
            && row->mapTo(step, QPoint(row->width(), 0)).x() <= step->width();
    };
    EXPECT_TRUE(showsWholeText()) << status->text().toStdString();

    rig.flowTimers->advance(5s); // no sound: the fault advice
    ASSERT_TRUE(rig.flow().micFault());
    EXPECT_TRUE(showsWholeText()) << status->text().toStdString();
    EXPECT_GT(status->width(), 400) << "the advice wraps at its full width, not at the first text's";

    // The tone brings the test to the passed state, whose short text must still fit in full.
    rig.microphones.back()->play(FakeAudioInput::tone(300, 0.1, {48000, 1}, 0.5f), 1024);
    ASSERT_TRUE(testing_support::waitUntil([&] { return rig.flow().micTestPassed(); }));
    EXPECT_TRUE(showsWholeText()) << status->text().toStdString();
    // One line, as wide as its text.
    EXPECT_EQ(status->height(), status->heightForWidth(100000));
}

TEST(OnboardingStepLayout, TheSignInStepLiesOnTheFlowsOwnBackground)
{
    OnboardingRig rig;
    OnboardingView &view = rig.buildView(false);
    testing_support::showSettled(view, QSize(1180, 760));
    rig.goTo(Step::signIn);
    settleLayouts();
    // The LoginView may be a child of the step or the step view itself.
    auto *login = view.stepView()->findChild<LoginView *>();
    if (!login)
        login = qobject_cast<LoginView *>(view.stepView());
    ASSERT_NE(login, nullptr);
    const QImage picture = view.grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    // Logical points are scaled to device pixels. At a ratio of 2, the point (10, 380) reads pixel
    // (20, 760).
    const auto at = [&](QPoint p) { return QColor(picture.pixel(int(p.x() * ratio), int(p.y() * ratio))); };
    // Beside the step (in the flow's margin) and inside the step, clear of its controls.
    const QPoint margin(10, view.height() / 2);
    const QPoint inside = login->mapTo(&view, QPoint(4, 4));
    // The margin beside the step and a point just inside the sign-in view must show the same
    // colour.
    EXPECT_EQ(at(margin), at(inside));
    EXPECT_EQ(view.palette().color(QPalette::Window), login->palette().color(QPalette::Window));
}

TEST(OnboardingStepMotion, StepsCrossFadeAndFrozenTheyJumpToTheNewStep)
{
    OnboardingRig rig; // frozen
    OnboardingView &view = rig.buildView(false);
    testing_support::showSettled(view, QSize(1180, 760));
    rig.goTo(Step::microphone);
    // While frozen, a step change leaves no fading picture and no opacity effect.
    EXPECT_EQ(view.fadingStepPicture(), nullptr);
    EXPECT_EQ(view.stepView()->graphicsEffect(), nullptr);

    UiAnimation::setFrozen(false);
    // QPointer reports whether the old step has been deleted.
    QPointer<QWidget> oldStep = view.stepView();
    rig.goTo(Step::micTest);
    QVariantAnimation *fade = view.stepFade();
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade->duration(), OnboardingView::stepFadeMilliseconds);
    EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::InOutQuad);
    ASSERT_NE(view.fadingStepPicture(), nullptr);
    auto *in = qobject_cast<QGraphicsOpacityEffect *>(view.stepView()->graphicsEffect());
    auto *out = qobject_cast<QGraphicsOpacityEffect *>(view.fadingStepPicture()->graphicsEffect());
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    // The fade starts with the new step transparent and the old step's picture opaque.
    EXPECT_DOUBLE_EQ(in->opacity(), 0.0);
    EXPECT_DOUBLE_EQ(out->opacity(), 1.0);
    // The old step itself is gone at once (its visit has ended); only its picture fades.
    EXPECT_TRUE(oldStep.isNull());
    EXPECT_TRUE(view.stepView()->isVisible());

    // At half time both opacities lie strictly between their end points.
    fade->setCurrentTime(fade->duration() / 2);
    EXPECT_GT(in->opacity(), 0.0);
    EXPECT_LT(out->opacity(), 1.0);
    // Setting the current time to the end stops the animation, removes the picture and clears the
    // new step's effect.
    fade->setCurrentTime(fade->duration());
    EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(view.fadingStepPicture(), nullptr);
    EXPECT_EQ(view.stepView()->graphicsEffect(), nullptr);
    UiAnimation::setFrozen(true);
}

TEST(OnboardingStepMotion, LevelBarsEaseOutToEachNewHistory)
{
    // Set explicitly because no rig is used here.
    UiAnimation::setFrozen(true);
    MicLevelBars bars(3);
    bars.setLevels({0.f, 0.f, 0.f});
    // A level of 0 still draws the minimum height of 5.
    EXPECT_EQ(bars.drawnHeights(), (QList<qreal>{5, 5, 5}));

    UiAnimation::setFrozen(false);
    // A level of 1 eases toward the full height of 100, so bars range from 5 to 100.
    bars.setLevels({0.f, 0.f, 1.f});
    QVariantAnimation *easing = bars.easing();
    EXPECT_EQ(easing->state(), QAbstractAnimation::Running);
    EXPECT_EQ(easing->duration(), MicLevelBars::easeMilliseconds);
    EXPECT_EQ(easing->duration(), 80);
    EXPECT_EQ(easing->easingCurve().type(), QEasingCurve::OutQuad);
    // At the start of the ease nothing has moved yet.
    EXPECT_EQ(bars.drawnHeights(), (QList<qreal>{5, 5, 5}));
    easing->setCurrentTime(40);
    const qreal halfway = bars.drawnHeights().at(2);
    // Ease-out: past the middle of the way at half the time.
    EXPECT_GT(halfway, 5 + 95 * 0.5);
    EXPECT_LT(halfway, 100);
    // A new history while easing starts from where the bar stands.
    bars.setLevels({0.f, 1.f, 0.f});
    EXPECT_DOUBLE_EQ(bars.drawnHeights().at(2), halfway);
    easing->setCurrentTime(easing->duration());
    EXPECT_EQ(bars.drawnHeights(), (QList<qreal>{5, 100, 5}));
    UiAnimation::setFrozen(false);
}

} // namespace
