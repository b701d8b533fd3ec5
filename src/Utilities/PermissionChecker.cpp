/*
 * Keeps two permission flags up to date from a probe: the microphone flag follows whether a
 * capture device exists, and the accessibility flag follows whether the probe reports
 * accessibility as trusted. Both are read once at construction and again on each explicit check.
 * Each setter emits its change signal only when the value actually changes. Accessibility can also
 * be polled on the injected timer source until it is granted, and the help page is opened after a
 * delay through the same source.
 */
#include "Utilities/PermissionChecker.h"

#include "Platform/PermissionProbe.h"
#include "Platform/UrlOpener.h"
#include "Utilities/BuildSettings.h"

#include <QPointer>

PermissionChecker::PermissionChecker(QObject *parent)
    : PermissionChecker(PermissionProbe::system(), TimerSource::qt(), helpPageAddress(), parent)
{
}

PermissionChecker::PermissionChecker(std::shared_ptr<PermissionProbe> probe, std::shared_ptr<TimerSource> timers,
                                     QUrl helpAddress, QObject *parent)
    : QObject(parent)
    , m_probe(std::move(probe))
    , m_timers(std::move(timers))
    , m_helpAddress(std::move(helpAddress))
{
    checkMicrophone();
    setHasAccessibilityPermission(m_probe->isAccessibilityTrusted());
}

PermissionChecker::~PermissionChecker() = default;

void PermissionChecker::setHasMicrophonePermission(bool value)
{
    if (m_hasMicrophonePermission == value)
        return;
    m_hasMicrophonePermission = value;
    Q_EMIT hasMicrophonePermissionChanged();
}

void PermissionChecker::setHasAccessibilityPermission(bool value)
{
    if (m_hasAccessibilityPermission == value)
        return;
    m_hasAccessibilityPermission = value;
    Q_EMIT hasAccessibilityPermissionChanged();
}

void PermissionChecker::checkMicrophone()
{
    setHasMicrophonePermission(m_probe->hasCaptureDevice());
}

void PermissionChecker::checkAccessibility()
{
    setHasAccessibilityPermission(m_probe->isAccessibilityTrusted());
}

QCoro::Task<bool> PermissionChecker::requestMicrophone()
{
    const bool granted = m_probe->hasCaptureDevice();
    setHasMicrophonePermission(granted);
    co_return granted;
}

void PermissionChecker::startPollingAccessibility(double intervalSeconds, std::function<void()> onGranted)
{
    // Releasing the previous poll handle first keeps a single poll running.
    m_pollTimer.reset();
    // Seconds become whole nanoseconds: 0.5 gives 500000000 ns.
    const auto interval = std::chrono::nanoseconds(static_cast<std::int64_t>(intervalSeconds * 1e9));
    QPointer<PermissionChecker> self(this);
    m_pollTimer = m_timers->every(interval, [self, onGranted = std::move(onGranted)] {
        if (!self)
            return;
        self->setHasAccessibilityPermission(self->m_probe->isAccessibilityTrusted());
        // Checked again because the setter's change signal runs other code, which may destroy this
        // checker.
        if (!self || !self->m_hasAccessibilityPermission)
            return;
        // Releasing the handle, as stopPolling does, ends the polling before onGranted runs, so
        // isPolling() is already false inside it.
        self->m_pollTimer.reset();
        if (onGranted)
            onGranted();
    });
}

void PermissionChecker::stopPolling()
{
    m_pollTimer.reset();
}

void PermissionChecker::openAccessibilitySettings()
{
    using namespace std::chrono_literals;
    QPointer<PermissionChecker> self(this);
    m_pendingOpens.push_back(m_timers->after(1500ms, [self] {
        if (!self)
            return;
        if (self->m_helpAddress.isValid() && self->m_helpAddress.scheme() == QLatin1String("https"))
            UrlOpener::shared().open(self->m_helpAddress);
    }));
}

QUrl PermissionChecker::helpPageAddress()
{
    return helpPageAddress(BuildSettings::docsUrl());
}

QUrl PermissionChecker::helpPageAddress(const QUrl &docsSite)
{
    if (!docsSite.isValid() || docsSite.isEmpty())
        return {};
    QString text = docsSite.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const QUrl page(text + QStringLiteral("/docs/linux-accessibility"), QUrl::StrictMode);
    return page.isValid() ? page : QUrl();
}
