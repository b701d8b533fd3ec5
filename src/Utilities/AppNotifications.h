#pragma once
#include <QString>

// The application's notification names; each name's text is the name itself.
// The two payment notifications carry the application URL (a QUrl) as their object.
inline const QString talwenOpenSettingsPage = QStringLiteral("talwenOpenSettingsPage");
inline const QString talwenOpenMeetingPage = QStringLiteral("talwenOpenMeetingPage");
inline const QString talwenAccessibilityGranted = QStringLiteral("talwenAccessibilityGranted");
inline const QString talwenUserSignedOut = QStringLiteral("talwenUserSignedOut");
inline const QString talwenUserSignedIn = QStringLiteral("talwenUserSignedIn");
inline const QString talwenPaymentComplete = QStringLiteral("talwenPaymentComplete");
inline const QString talwenPaymentCallback = QStringLiteral("talwenPaymentCallback");
