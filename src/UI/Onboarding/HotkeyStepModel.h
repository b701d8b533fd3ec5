#pragma once
#include "Models/HotkeySpec.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

class AppState;
class ModifierSource;

// One visit of a hotkey test step (the record chord or the mode chord). While shown it holds the
// global hotkeys paused and watches the modifier keys itself, in this application only; "pressed"
// is whether the keys last held are exactly the chord. Leaving resumes the global hotkeys once.
class HotkeyStepModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)
public:
    struct Callbacks {
        std::function<void()> onPauseHotkey;
        std::function<void()> onResumeHotkey;
    };

    HotkeyStepModel(HotkeyRole role, AppState &appState, Callbacks callbacks, std::unique_ptr<ModifierSource> source,
                    QObject *parent = nullptr);
    // A visit still on screen ends here: the pause it holds is given back.
    ~HotkeyStepModel() override;

    HotkeyRole role() const { return m_role; }
    // The chord of the role, read afresh each time (the capture sheet may change it meanwhile).
    HotkeySpec spec() const;
    bool pressed() const { return m_pressed; }
    bool isMonitoring() const { return m_monitoring; }
    bool holdsPause() const { return m_holdsPause; }

    // Whether `rawFlags` light the caps: an exact match; a mode chord without keys never lights.
    static bool pressedFor(HotkeyRole role, const HotkeySpec &spec, std::uint64_t rawFlags);

    void appear();
    void disappear();

    // The two buttons: "是，继续" (the flow marks the step tested and moves on) and
    // "没有反应，换个快捷键" (the flow opens the capture sheet for this role).
    void confirm();
    void replace();

Q_SIGNALS:
    void pressedChanged(bool pressed);
    // The role's chord was replaced.
    void specChanged();
    void confirmed();
    void replaceRequested(HotkeyRole role);

private:
    void onFlags(std::uint64_t rawFlags);
    void setPressed(bool pressed);

    HotkeyRole m_role;
    AppState &m_appState;
    Callbacks m_callbacks;
    std::unique_ptr<ModifierSource> m_source;
    bool m_pressed = false;
    bool m_monitoring = false;
    bool m_holdsPause = false;
};
