#pragma once
#include "Utilities/TimerSource.h"

#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <vector>

class PermissionProbe;

// The two permissions the app needs, as observable flags that views redraw from: a capture device
// for the microphone, and the X11 input facilities that the global hotkeys and the paste rely on.
class PermissionChecker final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasMicrophonePermission READ hasMicrophonePermission WRITE setHasMicrophonePermission NOTIFY
                   hasMicrophonePermissionChanged)
    Q_PROPERTY(bool hasAccessibilityPermission READ hasAccessibilityPermission WRITE setHasAccessibilityPermission
                   NOTIFY hasAccessibilityPermissionChanged)
public:
    // The system probe, Qt timers and the help page under the documentation site.
    explicit PermissionChecker(QObject *parent = nullptr);
    PermissionChecker(std::shared_ptr<PermissionProbe> probe, std::shared_ptr<TimerSource> timers, QUrl helpAddress,
                      QObject *parent = nullptr);
    ~PermissionChecker() override;

    bool hasMicrophonePermission() const { return m_hasMicrophonePermission; }
    void setHasMicrophonePermission(bool value);
    bool hasAccessibilityPermission() const { return m_hasAccessibilityPermission; }
    void setHasAccessibilityPermission(bool value);

    void checkMicrophone();
    // Reads the accessibility state into its flag (what a poll tick does).
    void checkAccessibility();
    // Nothing to ask here: the answer is whether a capture device exists.
    QCoro::Task<bool> requestMicrophone();

    void startPollingAccessibility(double intervalSeconds, std::function<void()> onGranted);
    void stopPolling();
    bool isPolling() const { return m_pollTimer != nullptr; }

    // No settings page grants this permission on X11; after the same pause as a system prompt
    // would take, the help address given at construction is opened instead: the application's
    // checkers get the help page under the build's documentation site. An empty or non-https
    // address opens nothing.
    void openAccessibilitySettings();

    // The accessibility help page under the documentation site (a build setting); empty when no
    // site is configured.
    static QUrl helpPageAddress();
    static QUrl helpPageAddress(const QUrl &docsSite);

Q_SIGNALS:
    void hasMicrophonePermissionChanged();
    void hasAccessibilityPermissionChanged();

private:
    std::shared_ptr<PermissionProbe> m_probe;
    std::shared_ptr<TimerSource> m_timers;
    QUrl m_helpAddress;
    bool m_hasMicrophonePermission = false;
    bool m_hasAccessibilityPermission = false;
    TimerSource::HandlePtr m_pollTimer;
    std::vector<TimerSource::HandlePtr> m_pendingOpens;
};
