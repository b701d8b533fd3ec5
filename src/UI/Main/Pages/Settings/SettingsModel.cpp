/*
 * Holds the settings page's state. Each action updates its field, pushes the change to its backing
 * service (defaults, sound player, launch at login or the auth objects) and emits changed, so
 * views redraw from the model. Environment members that are null fall back to the shared
 * instances. The name edit runs from beginEditName, which seeds the draft, through setNameDraft
 * while typing, to saveName, resetName or cancelEditName, each of which clears the editing flag.
 * The equality-guarded setters stay silent when nothing changed; chooseMicrophone and chooseStyle
 * always emit.
 */
#include "UI/Main/Pages/Settings/SettingsModel.h"

#include "App/AppState.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Platform/LaunchAtLogin.h"
#include "Platform/UrlOpener.h"
#include "Platform/UserDefaults.h"
#include "UI/MenuBar/MenuBarPresentation.h"
#include "Utilities/BuildSettings.h"
#include "Utilities/DebugLog.h"
#include "Utilities/QuitSteps.h"
#include "Utilities/SoundPlayer.h"

namespace {
// resetName removes this defaults entry directly to drop a stored name override.
const QString nameOverrideKey = QStringLiteral("auth.displayNameOverride");
}

SettingsModel::SettingsModel(AppState &appState, AuthManager &authManager, AuthSession &authSession, QObject *parent)
    : SettingsModel(appState, authManager, authSession, Environment(), parent)
{
}

// Members are initialised in declaration order. m_soundPlayer and m_launch are bound before
// m_soundStyle and m_launchAtLogin read from them. m_linking is owned through its Qt parent.
SettingsModel::SettingsModel(AppState &appState, AuthManager &authManager, AuthSession &authSession,
                             Environment environment, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_authManager(authManager)
    , m_authSession(authSession)
    , m_soundPlayer(environment.soundPlayer ? *environment.soundPlayer : SoundPlayer::shared())
    , m_devices(environment.devices ? *environment.devices : AudioDeviceCatalog::shared())
    , m_launch(environment.launchAtLogin ? *environment.launchAtLogin : LaunchAtLogin::shared())
    , m_linking(new AccountLinkingModel(&authSession, std::move(environment.linking), this))
    , m_selectedMic(appState.defaults().stringValue(selectedMicKey).value_or(defaultMic))
    , m_soundStyle(m_soundPlayer.currentStyle())
    , m_launchAtLogin(m_launch.isEnabled())
{
}

SettingsModel::~SettingsModel() = default;

void SettingsModel::loadMicrophones()
{
    // Re-reads the device list on every call, replacing the previous list.
    m_availableMics = m_devices.audioInputs();
    Q_EMIT changed();
}

void SettingsModel::chooseMicrophone(const QString &id)
{
    m_selectedMic = id;
    m_appState.defaults().setString(selectedMicKey, id);
    Q_EMIT changed();
}

void SettingsModel::setSoundPickerExpanded(bool expanded)
{
    if (expanded == m_soundPickerExpanded)
        return;
    m_soundPickerExpanded = expanded;
    Q_EMIT changed();
}

void SettingsModel::chooseStyle(SoundEffectStyle style)
{
    m_soundStyle = style;
    m_soundPlayer.setStyle(style);
    Q_EMIT changed();
}

void SettingsModel::previewStyle(SoundEffectStyle style)
{
    m_soundPlayer.preview(style);
}

void SettingsModel::requestLaunchAtLogin(bool enabled)
{
    if (enabled == m_launchAtLogin) {
        Q_EMIT changed(); // a view that moved its toggle goes back to the model's position
        return;
    }
    // One attempt. On failure the toggle shows its previous position again without calling the
    // opposite operation, so a failing desktop cannot make it alternate.
    if (!m_launch.setEnabled(enabled)) {
        vlog(enabled ? QStringLiteral("Settings: launch at login could not be switched on")
                     : QStringLiteral("Settings: launch at login could not be switched off"));
        Q_EMIT changed();
        return;
    }
    m_launchAtLogin = enabled;
    Q_EMIT changed();
}

void SettingsModel::setNameDraft(const QString &draft)
{
    if (draft == m_nameDraft)
        return;
    m_nameDraft = draft;
    Q_EMIT changed();
}

void SettingsModel::beginEditName()
{
    m_nameDraft = m_authManager.effectiveDisplayName();
    m_editingName = true;
    Q_EMIT changed();
}

void SettingsModel::saveName()
{
    m_editingName = false;
    // A draft that is empty or only whitespace becomes nullopt, which clears the override.
    // Otherwise the draft is trimmed, so "  Ann " is stored as "Ann".
    const QString trimmed = m_nameDraft.trimmed();
    AuthSession::setDisplayNameOverride(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed),
                                        m_appState.defaults());
    reannounceName();
    Q_EMIT changed();
}

void SettingsModel::resetName()
{
    m_editingName = false;
    m_appState.defaults().remove(nameOverrideKey);
    reannounceName();
    Q_EMIT changed();
}

void SettingsModel::cancelEditName()
{
    m_editingName = false;
    Q_EMIT changed();
}

void SettingsModel::reannounceName()
{
    // Whoever shows the session's name hears of the change; the value ends as it was.
    const std::optional<QString> name = m_authSession.displayName();
    m_authSession.setDisplayName(std::nullopt);
    m_authSession.setDisplayName(name);
    // Runs after the session's name has been set again, so AppState is synced from the session's
    // restored value.
    m_authManager.syncToAppState(m_appState);
}

void SettingsModel::setShowingSignInSheet(bool value)
{
    if (value == m_showingSignInSheet)
        return;
    m_showingSignInSheet = value;
    Q_EMIT changed();
}

void SettingsModel::setShowingManageAccount(bool value)
{
    if (value == m_showingManageAccount)
        return;
    m_showingManageAccount = value;
    Q_EMIT changed();
}

void SettingsModel::openUsageDetails()
{
    // Emits no changed signal; the usage details state lives in AppState.
    m_appState.setShowingUsageDetails(true);
}

void SettingsModel::openPrivacyPolicy()
{
    const QUrl url = MenuBarPresentation::privacyPageUrl(BuildSettings::docsUrl());
    // Opens the page only when a valid, non-empty address was built; otherwise it does nothing and
    // logs nothing.
    if (url.isValid() && !url.isEmpty())
        UrlOpener::shared().open(url);
}

void SettingsModel::quit()
{
    QuitSteps::shared().requestQuit();
}
