/*
 * Implements the chord watcher. The constructor takes an injected Environment or one built by the
 * installed platform maker, then starts the system-wide modifier source or, when that fails, the
 * local one, and routes every flagsChanged signal into handleRawFlags. That method keeps the last
 * masked flags. It cancels any pending debounce on every change and, on a new press, schedules
 * fireForState on the TimerSource, which checks the mode spec before the record spec. pause, stop
 * and spec updates all drop the pending debounce, so a press seen under an old state cannot fire.
 * While the system source lives, a periodic timer asks it to recheck itself.
 */
#include "Core/HotkeyManager.h"

#include "Utilities/DebugLog.h"
#include "Platform/ModifierSource.h"

#include <QPointer>

namespace {
// Log text only: a spec with an empty display name shows as a dash.
QString nameOrDash(const HotkeySpec &spec)
{
    const QString name = spec.displayName();
    return name.isEmpty() ? QStringLiteral("—") : name;
}

// A function-local static, so installPlatformEnvironment works whenever it is called, before or
// after any manager exists; it stays empty until then.
std::function<HotkeyManager::Environment()> &platformMaker()
{
    static std::function<HotkeyManager::Environment()> make;
    return make;
}
} // namespace

// Without an installed maker both sources are null, so the constructor logs the fallback message
// and no flags ever arrive; only the timers work.
HotkeyManager::Environment HotkeyManager::platformEnvironment()
{
    if (platformMaker())
        return platformMaker()();
    Environment environment;
    environment.timers = TimerSource::qt();
    return environment;
}

void HotkeyManager::installPlatformEnvironment(std::function<Environment()> make)
{
    platformMaker() = std::move(make);
}

HotkeyManager::HotkeyManager(HotkeySpec recordSpec, HotkeySpec modeSpec, std::function<void()> onRecordToggle,
                             std::function<void()> onCycleMode, QObject *parent)
    : HotkeyManager(recordSpec, modeSpec, std::move(onRecordToggle), std::move(onCycleMode), platformEnvironment(),
                    parent)
{
}

// The environment may leave timers null; Qt timers are used then.
HotkeyManager::HotkeyManager(HotkeySpec recordSpec, HotkeySpec modeSpec, std::function<void()> onRecordToggle,
                             std::function<void()> onCycleMode, Environment environment, QObject *parent)
    : QObject(parent)
    , m_recordSpec(recordSpec)
    , m_modeSpec(modeSpec)
    , m_onRecordToggle(std::move(onRecordToggle))
    , m_onCycleMode(std::move(onCycleMode))
    , m_systemSource(std::move(environment.systemSource))
    , m_localSource(std::move(environment.localSource))
    , m_timers(environment.timers ? std::move(environment.timers) : TimerSource::qt())
{
    // The order matters: startLocalSource checks m_systemSource to decide whether the fallback is
    // needed, and warnIfFnUnavailable inspects whichever source survived.
    startSystemSource();
    startLocalSource();
    vlog(QStringLiteral("HotkeyManager: record=") + nameOrDash(m_recordSpec) + QStringLiteral(", mode=")
         + nameOrDash(m_modeSpec));
    warnIfFnUnavailable();
}

HotkeyManager::~HotkeyManager()
{
    stop();
}

void HotkeyManager::startSystemSource()
{
    // A missing or failing source is reset, so every later check treats it as absent and the local
    // source gets its chance.
    if (!m_systemSource || !m_systemSource->start()) {
        m_systemSource.reset();
        vlog(QStringLiteral("CGEventTap creation failed — will use NSEvent fallback only"));
        return;
    }
    connect(m_systemSource.get(), &ModifierSource::flagsChanged, this, &HotkeyManager::handleRawFlags);
    // The recheck timer may outlive the manager; the QPointer and the source check make a late
    // tick do nothing.
    QPointer<HotkeyManager> self(this);
    m_recheckTimer = m_timers->every(recheckInterval, [self] {
        if (!self || !self->m_systemSource)
            return;
        if (self->m_systemSource->recheck())
            vlog(QStringLiteral("CGEventTap re-enabled"));
    });
}

void HotkeyManager::startLocalSource()
{
    // The system-wide source already sees this application's keys; a second, partial view of
    // the same keys would only report conflicting states. The local source is the fallback.
    if (m_systemSource || !m_localSource)
        return;
    if (!m_localSource->start()) {
        m_localSource.reset();
        return;
    }
    connect(m_localSource.get(), &ModifierSource::flagsChanged, this, &HotkeyManager::handleRawFlags);
}

// Zeroing m_prevFlags means that, after the owner resumes, the first flags are compared with no
// keys held, unless the owner also writes prevFlags.
void HotkeyManager::pause()
{
    m_paused = true;
    m_pendingTask.reset();
    m_prevFlags = 0;
}

// Each source is disconnected before it is stopped, so a signal emitted during stop never reaches
// handleRawFlags. The sources are reset, so the destructor's second call only clears the handles.
void HotkeyManager::stop()
{
    if (m_systemSource) {
        m_systemSource->disconnect(this);
        m_systemSource->stop();
        m_systemSource.reset();
    }
    if (m_localSource) {
        m_localSource->disconnect(this);
        m_localSource->stop();
        m_localSource.reset();
    }
    m_recheckTimer.reset();
    m_pendingTask.reset();
    m_prevFlags = 0;
}

// Dropping the pending debounce stops a press matched under the old spec from firing under the new
// one.
void HotkeyManager::updateRecordSpec(const HotkeySpec &spec)
{
    m_recordSpec = spec;
    m_pendingTask.reset();
    vlog(QStringLiteral("Record spec updated: ") + nameOrDash(spec));
    warnIfFnUnavailable();
}

void HotkeyManager::updateModeSpec(const HotkeySpec &spec)
{
    m_modeSpec = spec;
    m_pendingTask.reset();
    vlog(QStringLiteral("Mode spec updated: ") + nameOrDash(spec));
    warnIfFnUnavailable();
}

void HotkeyManager::handleRawFlags(std::uint64_t rawFlags)
{
    if (m_paused)
        return;
    // Bits outside the mask are ignored. For example, raw 0x100001 masks to 0x1, and a raw change
    // that touches only unmasked bits returns here.
    const std::uint64_t masked = rawFlags & modifierMask;
    if (masked == m_prevFlags)
        return;
    const std::uint64_t old = m_prevFlags;
    m_prevFlags = masked;
    m_pendingTask.reset();
    // No newly set bit means a release. For example, old 0x3 and new 0x1 give 0x1 & ~0x3 = 0.
    // prevFlags is still updated and the debounce still dropped above, so releasing a key within
    // the debounce cancels the pending fire.
    if ((masked & ~old) == 0)
        return; // only releases
    QPointer<HotkeyManager> self(this);
    // The captured masked value is the state to match. Any change before the delay ends replaces
    // this handle through the reset above.
    m_pendingTask = m_timers->after(debounce, [self, masked] {
        if (!self)
            return;
        // Take the handle out first: a callback may start the next debounce, which must survive.
        const TimerSource::HandlePtr finished = std::move(self->m_pendingTask);
        self->fireForState(masked);
    });
}

void HotkeyManager::fireForState(std::uint64_t masked)
{
    // An empty spec is skipped without calling matches. At most one callback runs per fire, and
    // the mode chord is checked first.
    const bool modeHit = m_modeSpec.keyCount() > 0 && m_modeSpec.matches(masked);
    const bool recordHit = m_recordSpec.keyCount() > 0 && m_recordSpec.matches(masked);
    if (modeHit) {
        if (m_onCycleMode)
            m_onCycleMode();
    } else if (recordHit) {
        if (m_onRecordToggle)
            m_onRecordToggle();
    }
}

void HotkeyManager::warnIfFnUnavailable()
{
    // The system source is the one that runs whenever it exists, so it decides Fn support;
    // otherwise the local source decides.
    ModifierSource *source = m_systemSource ? m_systemSource.get() : m_localSource.get();
    // The warning is logged at most once per manager, even after later spec updates.
    if (m_fnWarningLogged || !source || source->canReportFn() || !(m_recordSpec.fn || m_modeSpec.fn))
        return;
    m_fnWarningLogged = true;
    vlog(QStringLiteral("HotkeyManager: a chord uses Fn, but no key of this keyboard sends a keysym of the "
                        "\"fnKeysyms\" setting — that chord cannot fire"));
}
