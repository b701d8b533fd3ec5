// The tray panel, the floating pill with its mode label and the recording overlay.
#include "snapshots/SnapshotKit.h"

#include "UI/FloatingPill/FloatingPillController.h"
#include "UI/MenuBar/MenuBarView.h"
#include "UI/MenuBar/ModeCard.h"
#include "UI/RecordingPanel/AudioWaveformView.h"
#include "UI/RecordingPanel/RecordingOverlayView.h"
#include "UI/Common/FloatingWindow.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/Common/UiAnimation.h"
#include "Platform/CompositingManager.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QPainter>

using namespace Snapshots;

namespace {

// Built during static initialisation from desktopColour and used as the backdrop of every surface
// in this file.
const QColor desktop = desktopColour();

// A registered quota on the given plan with a fixed month key; the callers fill in the remaining
// fields.
UserQuota registeredQuota(UserPlan plan)
{
    UserQuota quota;
    quota.plan = plan;
    quota.registered = true;
    quota.monthKey = QStringLiteral("2026-01");
    return quota;
}

void renderMenuBar(Context &context)
{
    // The cards' border and shrink under the pointer at their end, as a user sees them at rest.
    UiAnimation::setFrozen(true);
    const QString &scratch = context.scratch;
    // Each panel gets a fresh scene with its own settings file; prepare runs before the view is
    // built, so the view starts from the prepared state, and interact runs while the view is
    // shown.
    const auto panel = [&](const QString &name, const std::function<void(AppState &)> &prepare,
                           const std::function<void(MenuBarView &)> &interact = {}) {
        Scene scene = makeScene(scratch, name);
        prepare(*scene.state);
        MenuBarView view(*scene.state, MenuBarActions{});
        // Drawn on the desktop colour with no margin and the default flags; the interaction goes
        // through whileShown, so it comes after the first settle and is settled again before the
        // visitor sees it.
        context.show(name, &view, Frame::surface, {}, Look{desktop}, [&] {
            if (interact)
                interact(view);
        });
    };

    panel(QStringLiteral("menubar-signed-out"), [](AppState &) {});
    panel(QStringLiteral("menubar-free-registered"), [](AppState &state) {
        state.setIsAuthenticated(true);
        UserQuota quota = registeredQuota(UserPlan::free);
        quota.modeSeconds = UserQuota::ModeSeconds{120, 0, 600};
        state.setUserQuota(quota);
    });
    panel(QStringLiteral("menubar-pro-paid"), [](AppState &state) {
        state.setIsAuthenticated(true);
        state.setUserPlan(UserPlan::pro);
        UserQuota quota = registeredQuota(UserPlan::pro);
        // 125 × 60 + 30 = 7530 seconds of paid time remaining.
        quota.paidRemainingSeconds = 125 * 60 + 30;
        state.setUserQuota(quota);
    });
    panel(
        QStringLiteral("menubar-hover-direct"), [](AppState &) {},
        [](MenuBarView &view) {
            // The same point serves as local, window and screen position; sending the event
            // straight to the direct card puts it in its hover state without moving any pointer.
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
            QCoreApplication::sendEvent(view.directCard(), &enter);
        });
    panel(QStringLiteral("menubar-translate-unknown-target"), [](AppState &state) {
        state.setCurrentMode(TranscriptionMode::translate);
        state.setTranslateTargetLanguage(QStringLiteral("xx"));
        state.setNoiseCancellation(false);
    });
    panel(QStringLiteral("menubar-translate-ja"), [](AppState &state) {
        state.setTranslateTargetLanguage(QStringLiteral("ja"));
    });
    // Unfrozen again so that groups run after this one see animations as usual.
    UiAnimation::setFrozen(false);
}

// `suffix` names the variant: empty with a compositing manager, "-nocompositor" without.
void renderPill(Context &context, const QString &suffix = QString())
{
    FloatingPillController controller;
    controller.show(nullptr, [] {});
    // Margin 16 and only DrawChildren: the window's background is not filled, so the desktop
    // colour is what lies beneath the pill.
    context.show(QStringLiteral("pill") + suffix, controller.window(), Frame::surface, {}, Look{desktop, 16, QWidget::DrawChildren});

    // The label over the pill, as they stand on screen.
    controller.showModeLabel(TranscriptionModes::displayName(TranscriptionMode::direct));
    QWidget *pill = controller.window();
    QWidget *label = controller.labelWindow();
    // The state is about the label, which the checks look at, but its picture is composed from
    // both windows.
    context.show(QStringLiteral("pill-with-mode-label") + suffix, label, Frame::surface, {}, [pill, label] {
        // Example: a pill at (100, 500) sized 200 × 40 and a label at (120, 450) sized 160 × 30
        // unite to (100, 450) 200 × 90, and with 16 on each side to (84, 434) 232 × 122; the pill
        // is then drawn at (16, 66).
        const QRect both = pill->geometry().united(label->geometry()).adjusted(-16, -16, 16, 16);
        QImage image(both.size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(desktop);
        QPainter painter(&image);
        // The label is drawn first and the pill over it, each at its offset from the united
        // rectangle.
        for (QWidget *window : {label, pill})
            window->render(&painter, window->geometry().topLeft() - both.topLeft(), QRegion(), QWidget::DrawChildren);
        return image;
    });
}

void renderOverlay(Context &context, const QString &suffix = QString())
{
    const QString &scratch = context.scratch;
    // The state's name includes the suffix, so the runs with and without a compositing manager use
    // separate settings files and pictures.
    const auto overlay = [&](const QString &state, const std::function<void(AppState &)> &prepare) {
        const QString name = state + suffix;
        Scene scene = makeScene(scratch, name);
        // The panel: 380 × 90 at least, the view centred on it.
        QWidget panel;
        // As the real panel: it never takes the focus from the application being typed into.
        panel.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        // The view is a child of the panel, which deletes it; the panel is declared after the
        // scene, so the panel and view are destroyed before the state they refer to.
        auto *view = new RecordingOverlayView(*scene.state, [] {}, SurfaceStyle::talwenGreen(), {}, &panel);
        // A constant factor of 1.0 makes the waveform the same on every run.
        view->waveform()->setRandomFactor([] { return 1.0; });
        // The state is prepared after the view is built and before it is laid out, so the size
        // measured below is taken with the prepared state.
        prepare(*scene.state);
        layOut(view);
        // Example: a 300 × 60 view gives a 380 × 90 panel with the view at (40, 15); a view 120
        // high makes the panel 120 high and puts the view at y 0.
        const QSize size(380, qMax(90, view->height()));
        panel.setFixedSize(size);
        view->move((size.width() - view->width()) / 2, (size.height() - view->height()) / 2);
        // Cut as the real panel is, where no compositing manager runs.
        FloatingWindow::setOutline(&panel, [view](const QWidget *window) {
            return RecordingOverlayView::outline(window, view);
        });
        // No margin and no window background: the picture is the panel's own area over the desktop
        // colour.
        context.show(name, &panel, Frame::surface, {}, Look{desktop, 0, QWidget::DrawChildren});
    };

    overlay(QStringLiteral("overlay-recording-quiet"), [](AppState &state) {
        state.setIsRecording(true);
        state.setAudioLevel(0.019f);
    });
    overlay(QStringLiteral("overlay-recording-level-0.2"), [](AppState &state) {
        state.setIsRecording(true);
        state.setAudioLevel(0.2f);
    });
    overlay(QStringLiteral("overlay-recording-level-1.0"), [](AppState &state) {
        state.setIsRecording(true);
        state.setCurrentMode(TranscriptionMode::translate);
        state.setAudioLevel(1.0f);
    });
    overlay(QStringLiteral("overlay-transcript-41-chars"), [](AppState &state) {
        state.setIsRecording(true);
        // 41 characters: the first one is not shown.
        state.setCurrentTranscript(QStringLiteral("Xthe quick brown fox"));
        state.setPartialTranscript(QStringLiteral("jumps over a lazy dog"));
        state.setAudioLevel(0.3f);
    });
    overlay(QStringLiteral("overlay-referral-59s"), [](AppState &state) {
        state.setIsRecording(true);
        state.setInviteRewardJustGranted(59);
        state.setFairUseWarningPending(true);
    });
    overlay(QStringLiteral("overlay-fair-use"), [](AppState &state) {
        state.setIsRecording(true);
        state.setFairUseWarningPending(true);
    });
    overlay(QStringLiteral("overlay-upgrade-card-stopped"), [](AppState &state) {
        state.setErrorMessage(QStringLiteral("You've used all your minutes. Upgrade your plan for more."));
    });
    overlay(QStringLiteral("overlay-upgrade-card-recording"), [](AppState &state) {
        state.setIsRecording(true);
        state.setAudioLevel(0.25f);
        state.setErrorMessage(QStringLiteral("You've used all your minutes. Upgrade your plan for more."));
    });
    overlay(QStringLiteral("overlay-error-lowercase-upgrade"), [](AppState &state) {
        state.setErrorMessage(QStringLiteral("Please upgrade the app to keep going."));
    });
    overlay(QStringLiteral("overlay-long-error"), [](AppState &state) { state.setErrorMessage(LongText::error()); });
    overlay(QStringLiteral("overlay-upgraded-confirmation"), [](AppState &state) {
        state.setErrorMessage(QStringLiteral("Upgraded to Pro!"));
    });
    overlay(QStringLiteral("overlay-polishing-with-upgrade-card"), [](AppState &state) {
        state.setIsPolishing(true);
        state.setErrorMessage(QStringLiteral("You've used all your minutes. Upgrade your plan for more."));
    });
    overlay(QStringLiteral("overlay-polishing"), [](AppState &state) {
        state.setIsPolishing(true);
        state.setCurrentTranscript(QStringLiteral("Polishing what was said"));
    });
}

void renderSurfaces(Context &context)
{
    renderMenuBar(context);
    renderPill(context);
    renderOverlay(context);
}

// The same surfaces on a desktop without a compositing manager: cut to their outline by a shape
// mask and painted opaque inside it.
void renderSurfacesWithoutCompositor(Context &context)
{
    // Every surface built below sees the probe report no compositing manager; the menu bar is not
    // repeated here, and the override is cleared afterwards so later groups are unaffected.
    CompositingManager::setProbe([] { return false; });
    const QString suffix = QStringLiteral("-nocompositor");
    renderPill(context, suffix);
    renderOverlay(context, suffix);
    CompositingManager::setProbe({});
}

} // namespace

TALWEN_SNAPSHOT_GROUP("surfaces", renderSurfaces);
TALWEN_SNAPSHOT_GROUP("surfaces-nocompositor", renderSurfacesWithoutCompositor);
