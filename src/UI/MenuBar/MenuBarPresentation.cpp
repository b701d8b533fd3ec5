/*
 * Turns application state into the panel's plan badge text, the noise row's symbol and title key,
 * the privacy page address and the tray symbol, without touching any widget.
 */
#include "UI/MenuBar/MenuBarPresentation.h"

std::optional<QString> MenuBarPresentation::planBadge(bool isAuthenticated, UserPlan plan)
{
    // Signed-out users get no badge whatever their plan, and so see the upgrade button.
    if (!isAuthenticated)
        return std::nullopt;
    switch (plan) {
    case UserPlan::plus:
        return QStringLiteral("Plus");
    case UserPlan::pro:
        return QStringLiteral("Pro");
    case UserPlan::free:
        break;
    }
    return std::nullopt;
}

MenuBarPresentation::FooterRow MenuBarPresentation::noiseRow(bool noiseCancellation)
{
    if (noiseCancellation)
        return {QStringLiteral("waveform.badge.minus"), QStringLiteral("menu.noise_on")};
    return {QStringLiteral("waveform"), QStringLiteral("menu.noise_off")};
}

QUrl MenuBarPresentation::privacyPageUrl(const QUrl &docsSite)
{
    if (!docsSite.isValid() || docsSite.isEmpty())
        return {};
    QString text = docsSite.toString(QUrl::FullyEncoded);
    // A site given with one or more trailing slashes still yields a single slash before the
    // documentation path.
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const QUrl page(text + QStringLiteral("/docs/privacy-mode"), QUrl::StrictMode);
    // Strict parsing turns a malformed result into an empty URL, the same value as for no site.
    return page.isValid() ? page : QUrl();
}

QString MenuBarPresentation::traySymbol(TranscriptionMode mode)
{
    switch (mode) {
    case TranscriptionMode::polish:
        return QStringLiteral("sparkles");
    case TranscriptionMode::direct:
        return QStringLiteral("mic.fill");
    case TranscriptionMode::translate:
        return QStringLiteral("globe");
    }
    // A value outside the listed modes falls back to the microphone symbol.
    return QStringLiteral("mic.fill");
}
