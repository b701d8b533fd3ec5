/*
 * Builds the hotkey monitor with callbacks that reach the controller through a guarded pointer,
 * and makes the controller its Qt parent. It swaps the monitor for a new one when accessibility is
 * granted at runtime. Until a monitor exists, a timer polls the permission and then stops itself.
 * Pause requests nest through a counter: only the first pause and the last resume touch the
 * monitor, and a monitor made while paused starts paused.
 */
#include "App/SessionHotkeys.h"

#include "App/AppState.h"
#include "App/SessionController.h"
#include "Core/HotkeyManager.h"
#include "Platform/PermissionProbe.h"
#include "Utilities/DebugLog.h"
#include "Utilities/DetachedTask.h"

#include <QPointer>

#include <utility>

SessionHotkeys::SessionHotkeys(SessionController &owner)
    : m_owner(owner)
{
}

SessionHotkeys::~SessionHotkeys() = default;

void SessionHotkeys::start(bool hasAccessibilityPermission)
{
    if (hasAccessibilityPermission)
        setManager(makeManager().release());
    else
        startAccessibilityWatch();
}

std::unique_ptr<HotkeyManager> SessionHotkeys::makeManager()
{
    // The callbacks can outlive the controller, so they hold a guarded pointer instead of the
    // reference.
    QPointer<SessionController> self(&m_owner);
    auto onRecordToggle = [self] { launchDetached(self.data(), &SessionController::toggleRecording); };
    auto onCycleMode = [self] {
        if (self)
            self->cycleMode();
    };
    AppState &state = *m_owner.m_appState;
    return std::make_unique<HotkeyManager>(state.hotkeySpec(), state.modeHotkeySpec(), std::move(onRecordToggle),
                                           std::move(onCycleMode), m_owner.m_env.hotkeyEnvironment());
}

void SessionHotkeys::setManager(HotkeyManager *manager)
{
    // The old monitor goes through deleteLater, so it stays alive until control returns to the
    // event loop.
    HotkeyManager *old = std::exchange(m_manager, manager);
    if (manager) {
        manager->setParent(&m_owner);
        // A monitor made while something holds the hotkeys paused (a restart during the
        // onboarding's hotkey test) starts paused too; the last resume wakes it.
        if (m_pauseDepth > 0)
            manager->pause();
    }
    if (old)
        old->deleteLater();
    Q_EMIT m_owner.hotkeyManagerChanged();
}

void SessionHotkeys::startAccessibilityWatch()
{
    m_accessibilityPollTimer.reset();
    m_accessibilityPollTimer = m_owner.m_env.timers->every(SessionController::accessibilityPollInterval,
                                                           [this] { accessibilityTick(); });
}

void SessionHotkeys::accessibilityTick()
{
    // A monitor already exists, so the poll has nothing left to wait for and ends itself.
    if (m_manager) {
        m_accessibilityPollTimer.reset();
        return;
    }
    if (!m_owner.m_env.permissions->isAccessibilityTrusted())
        return;
    vlog(QStringLiteral("Accessibility granted at runtime — restarting hotkey manager"));
    if (m_owner.m_appState)
        m_owner.m_appState->setHasAccessibilityPermission(true);
    restart();
    m_accessibilityPollTimer.reset();
}

void SessionHotkeys::restart()
{
    if (!m_owner.m_appState)
        return;
    if (m_manager)
        m_manager->stop();
    setManager(makeManager().release());
    vlog(QStringLiteral("Hotkey manager restarted (accessibility just granted)"));
}

void SessionHotkeys::pause()
{
    ++m_pauseDepth;
    // Only the step from 0 to 1 pauses the monitor. For example, two pauses and then one resume
    // leave the depth at 1 and the monitor still paused.
    if (m_pauseDepth == 1 && m_manager)
        m_manager->pause();
}

void SessionHotkeys::resume()
{
    // Clamped at zero, so an unmatched resume cannot push the depth negative and make a later
    // pause do nothing.
    m_pauseDepth = qMax<qint64>(m_pauseDepth - 1, 0);
    if (m_pauseDepth == 0 && m_manager) {
        m_manager->setPaused(false);
        m_manager->setPrevFlags(0);
    }
}

void SessionHotkeys::updateRecordSpec(const HotkeySpec &spec)
{
    // The spec is stored even when no monitor runs, so the next one that makeManager builds reads
    // it from the state.
    if (m_owner.m_appState)
        m_owner.m_appState->setHotkeySpec(spec);
    if (m_manager)
        m_manager->updateRecordSpec(spec);
}

void SessionHotkeys::updateModeSpec(const HotkeySpec &spec)
{
    if (m_owner.m_appState)
        m_owner.m_appState->setModeHotkeySpec(spec);
    if (m_manager)
        m_manager->updateModeSpec(spec);
}
