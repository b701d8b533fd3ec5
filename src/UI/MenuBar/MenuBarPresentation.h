#pragma once
#include "Models/TranscriptionMode.h"
#include "Models/UserPlan.h"

#include <QString>
#include <QUrl>

#include <optional>

// What the menu-bar panel and its tray icon derive from the application state, apart from any widget.
namespace MenuBarPresentation {

// "Plus" or "Pro" for a signed-in paying user; absent means the upgrade button stands there.
std::optional<QString> planBadge(bool isAuthenticated, UserPlan plan);

struct FooterRow {
    QString symbol;
    QString titleKey;
};
FooterRow noiseRow(bool noiseCancellation);

// The privacy documentation page under the documentation site; empty when no site is configured.
QUrl privacyPageUrl(const QUrl &docsSite);

// The tray icon's symbol for the current mode: sparkles, microphone or globe.
QString traySymbol(TranscriptionMode mode);

} // namespace MenuBarPresentation
