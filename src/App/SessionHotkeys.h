#pragma once
#include "Models/HotkeySpec.h"
#include "Utilities/TimerSource.h"

#include <QtGlobal>

#include <memory>

class HotkeyManager;
class SessionController;

// The hotkey monitor's lifecycle for a SessionController: made at set-up when the accessibility
// permission is there, else once a poll sees it granted; replaced when the grant is announced;
// paused by nesting requests while chords are captured; given new chords. Owned by the
// controller, whose hotkeyManagerChanged() announces a new monitor.
class SessionHotkeys {
public:
    explicit SessionHotkeys(SessionController &owner);
    ~SessionHotkeys();

    // The monitor now, or the poll that waits for the permission.
    void start(bool hasAccessibilityPermission);
    void restart();
    void pause();
    void resume();
    void updateRecordSpec(const HotkeySpec &spec);
    void updateModeSpec(const HotkeySpec &spec);

    HotkeyManager *manager() const { return m_manager; }
    qint64 pauseDepth() const { return m_pauseDepth; }
    bool isAccessibilityWatchRunning() const { return m_accessibilityPollTimer != nullptr; }
    // Stops the poll (the controller is going).
    void stopAccessibilityWatch() { m_accessibilityPollTimer.reset(); }

private:
    std::unique_ptr<HotkeyManager> makeManager();
    void setManager(HotkeyManager *manager);
    void startAccessibilityWatch();
    void accessibilityTick();

    SessionController &m_owner;
    HotkeyManager *m_manager = nullptr;
    qint64 m_pauseDepth = 0;
    TimerSource::HandlePtr m_accessibilityPollTimer;
};
