/*
 * Drives one hotkey test step. `appear` pauses the global hotkeys through the pause callback and
 * starts the modifier source. The source's flag changes are then matched against the role's chord,
 * read from AppState, to set the pressed state. `disappear` stops the source and resumes the
 * hotkeys. The two booleans `m_monitoring` and `m_holdsPause` make both calls repeatable, so the
 * show and hide events and the destructor together give the pause back once. Chord changes in
 * AppState are relayed as `specChanged`, and the buttons only emit signals for the flow to act on.
 */
#include "UI/Onboarding/HotkeyStepModel.h"

#include "App/AppState.h"
#include "Platform/ModifierSource.h"

HotkeyStepModel::HotkeyStepModel(HotkeyRole role, AppState &appState, Callbacks callbacks,
                                 std::unique_ptr<ModifierSource> source, QObject *parent)
    : QObject(parent)
    , m_role(role)
    , m_appState(appState)
    , m_callbacks(std::move(callbacks))
    , m_source(std::move(source))
{
    // A null source is accepted; the step then never lights, because `appear` leaves
    // `m_monitoring` false.
    if (m_source)
        connect(m_source.get(), &ModifierSource::flagsChanged, this, &HotkeyStepModel::onFlags);
    // Only the signal for this role's chord is forwarded, so a change to the other chord does not
    // refresh this step.
    connect(&appState, role == HotkeyRole::cycle ? &AppState::modeHotkeySpecChanged : &AppState::hotkeySpecChanged, this,
            &HotkeyStepModel::specChanged);
}

HotkeyStepModel::~HotkeyStepModel()
{
    disappear();
}

HotkeySpec HotkeyStepModel::spec() const
{
    return m_role == HotkeyRole::cycle ? m_appState.modeHotkeySpec() : m_appState.hotkeySpec();
}

bool HotkeyStepModel::pressedFor(HotkeyRole role, const HotkeySpec &spec, std::uint64_t rawFlags)
{
    // An empty mode chord means none is set, so it reports not pressed whatever `matches` would
    // say for it.
    if (role == HotkeyRole::cycle && spec.keyCount() == 0)
        return false;
    return spec.matches(rawFlags);
}

void HotkeyStepModel::appear()
{
    if (!m_holdsPause) {
        // The global monitor must not start a dictation or change the mode while the user tries
        // the chord here.
        m_holdsPause = true;
        if (m_callbacks.onPauseHotkey)
            m_callbacks.onPauseHotkey();
    }
    // The result of `start` becomes `m_monitoring`, so a source that failed to start is tried
    // again on the next `appear`, and `onFlags` ignores it meanwhile.
    if (!m_monitoring && m_source)
        m_monitoring = m_source->start();
}

void HotkeyStepModel::disappear()
{
    if (m_monitoring && m_source) {
        m_source->stop();
        m_monitoring = false;
    }
    if (m_holdsPause) {
        m_holdsPause = false;
        if (m_callbacks.onResumeHotkey)
            m_callbacks.onResumeHotkey();
    }
}

void HotkeyStepModel::onFlags(std::uint64_t rawFlags)
{
    // Flags that arrive after `stop`, or from a source that failed to start, leave the pressed
    // state as it is.
    if (!m_monitoring)
        return;
    setPressed(pressedFor(m_role, spec(), rawFlags));
}

void HotkeyStepModel::setPressed(bool pressed)
{
    // Emits only on a real change, so repeated flag events with the same outcome do not re-set the
    // caps.
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    Q_EMIT pressedChanged(pressed);
}

void HotkeyStepModel::confirm()
{
    Q_EMIT confirmed();
}

void HotkeyStepModel::replace()
{
    Q_EMIT replaceRequested(m_role);
}
