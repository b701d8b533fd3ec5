#pragma once
#include "Models/HotkeySpec.h"
#include "Utilities/TimerSource.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class ModifierSource;

// Watches the modifier keys system-wide and calls back when the record chord or the mode chord is
// newly pressed. It works on press edges: a chord fires once when its last key goes down and none
// of the chord bits changes during the next 30 ms; holding it longer or releasing it fires
// nothing. The mode chord wins when both match.
class HotkeyManager final : public QObject {
    Q_OBJECT
public:
    static constexpr std::uint64_t modifierMask = 0x80207F;
    static constexpr std::chrono::nanoseconds debounce{30'000'000};
    static constexpr std::chrono::seconds recheckInterval{2};

    // Where the flags come from and how time passes.
    struct Environment {
        std::unique_ptr<ModifierSource> systemSource; // system-wide; may fail to start
        std::unique_ptr<ModifierSource> localSource;  // this application's own key events
        std::shared_ptr<TimerSource> timers;
    };
    // The desktop's sources, made by what the composition root installed (X11 raw events, the
    // in-app fallback, Qt timers); without one, no source and Qt timers.
    static Environment platformEnvironment();
    static void installPlatformEnvironment(std::function<Environment()> make);

    HotkeyManager(HotkeySpec recordSpec, HotkeySpec modeSpec, std::function<void()> onRecordToggle,
                  std::function<void()> onCycleMode, QObject *parent = nullptr);
    HotkeyManager(HotkeySpec recordSpec, HotkeySpec modeSpec, std::function<void()> onRecordToggle,
                  std::function<void()> onCycleMode, Environment environment, QObject *parent = nullptr);
    ~HotkeyManager() override;

    void pause();
    void stop();
    void updateRecordSpec(const HotkeySpec &spec);
    void updateModeSpec(const HotkeySpec &spec);

    // The owner resumes a paused monitor by writing these two directly.
    bool paused() const { return m_paused; }
    void setPaused(bool paused) { m_paused = paused; }
    std::uint64_t prevFlags() const { return m_prevFlags; }
    void setPrevFlags(std::uint64_t flags) { m_prevFlags = flags; }

    HotkeySpec recordSpec() const { return m_recordSpec; }
    HotkeySpec modeSpec() const { return m_modeSpec; }
    // Whether a chord change is waiting out its debounce.
    bool hasPendingFire() const { return m_pendingTask != nullptr; }

private:
    void startSystemSource();
    void startLocalSource();
    void handleRawFlags(std::uint64_t rawFlags);
    void fireForState(std::uint64_t masked);
    void warnIfFnUnavailable();

    HotkeySpec m_recordSpec;
    HotkeySpec m_modeSpec;
    std::function<void()> m_onRecordToggle;
    std::function<void()> m_onCycleMode;
    bool m_paused = false;
    std::uint64_t m_prevFlags = 0;
    TimerSource::HandlePtr m_pendingTask;
    std::unique_ptr<ModifierSource> m_systemSource;
    std::unique_ptr<ModifierSource> m_localSource;
    TimerSource::HandlePtr m_recheckTimer;
    std::shared_ptr<TimerSource> m_timers;
    bool m_fnWarningLogged = false;
};
