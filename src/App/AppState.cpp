/*
 * Holds the application's shared state on one QObject. The constructor reads the persisted
 * settings, both hotkey chords and the cached quota from the given UserDefaults. Each setter
 * compares through assign() and emits only on a real change, except setUserQuota, which always
 * stores, persists and emits. The quota texts are derived on demand from the quota, the plan and
 * the sign-in flag, so the setters of those three also emit quotaTextsChanged.
 */
#include "App/AppState.h"

#include "Platform/MachineId.h"
#include "Platform/ModifierFlags.h"
#include "Platform/UserDefaults.h"
#include "Utilities/L10n.h"
#include "Utilities/NumericConversions.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QUuid>

#include <cmath>
#include <mutex>

namespace {
// The chords' stored forms: JSON data under "hotkeySpec" / "modeHotkeySpec"; the oldest versions
// kept the record chord as a number of modifier flags under "hotkeyModifiers".
const QString recordHotkeyKey = QStringLiteral("hotkeySpec");
const QString modeHotkeyKey = QStringLiteral("modeHotkeySpec");
const QString legacyRecordHotkeyKey = QStringLiteral("hotkeyModifiers");

// Gives nothing when the key is absent, the bytes are not valid JSON or the document is not an
// object; only then is HotkeySpec::fromJson asked, and its result is returned as is.
std::optional<HotkeySpec> decodeStoredHotkey(const UserDefaults &defaults, const QString &key)
{
    const std::optional<QByteArray> data = defaults.dataValue(key);
    if (!data)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return HotkeySpec::fromJson(doc.object());
}

// The legacy number must be a whole value an unsigned 64-bit integer can hold.
std::optional<std::uint64_t> legacyFlags(const UserDefaults &defaults)
{
    const std::optional<double> n = defaults.numberValue(legacyRecordHotkeyKey);
    // Rejects NaN and infinities, negatives, fractions such as 3.5 and anything from 2^64 up, so
    // the cast below stays in range; 2^64 is exactly representable as a double and is the first
    // value the cast could not hold.
    if (!n || !std::isfinite(*n) || *n < 0 || *n != std::floor(*n) || *n >= 18446744073709551616.0)
        return std::nullopt;
    return static_cast<std::uint64_t>(*n);
}

void storeHotkey(const HotkeySpec &spec, UserDefaults &defaults, const QString &key)
{
    const QByteArray json = QJsonDocument(spec.toJson()).toJson(QJsonDocument::Compact);
    // An empty serialisation writes nothing, leaving the previously stored chord in place.
    if (json.isEmpty())
        return;
    defaults.setData(key, json);
}

const QString kHasCompletedOnboarding = QStringLiteral("hasCompletedOnboarding");
const QString kTranslateTargetLanguage = QStringLiteral("translateTargetLanguage");
const QString kSoundEnabled = QStringLiteral("soundEnabled");
const QString kNoiseCancellation = QStringLiteral("noiseCancellation");
const QString kCachedUserQuota = QStringLiteral("auth.cachedUserQuota");
const QString kAnonUserId = QStringLiteral("anonUserId");

// Assigns and reports whether anything changed; every plain field's setter goes through here.
template <typename T>
bool assign(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

AppState::AppState(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // A missing flag means onboarding was never completed, so a first launch starts in onboarding.
    m_isOnboarding = !m_defaults.boolValue(kHasCompletedOnboarding).value_or(false);
    m_translateTargetLanguage = m_defaults.stringValue(kTranslateTargetLanguage).value_or(QStringLiteral("en"));
    m_soundEnabled = m_defaults.boolValue(kSoundEnabled).value_or(true);
    // The chords go through the same static loaders other callers use, so a missing or unreadable
    // chord falls back to the defaults.
    m_hotkeySpec = loadRecordHotkey(m_defaults);
    m_modeHotkeySpec = loadModeHotkey(m_defaults);
    m_noiseCancellation = m_defaults.boolValue(kNoiseCancellation).value_or(true);
    // Through the setter, so an undecodable cache is removed at once.
    setUserQuota(loadCachedUserQuota());
}

AppState::~AppState() = default;

// Stores both pointers as given, without taking ownership or notifying anyone; passing nulls
// clears them.
void AppState::setEngines(OutboundTaskStore *outboundTasks, MeetingCoordinator *meeting)
{
    m_outboundTasks = outboundTasks;
    m_meeting = meeting;
}

void AppState::setIsOnboarding(bool value)
{
    if (assign(m_isOnboarding, value))
        Q_EMIT isOnboardingChanged();
}

void AppState::setIsRecording(bool value)
{
    if (assign(m_isRecording, value))
        Q_EMIT isRecordingChanged();
}

void AppState::setCurrentMode(TranscriptionMode value)
{
    if (assign(m_currentMode, value))
        Q_EMIT currentModeChanged();
}

void AppState::setCurrentTranscript(const QString &value)
{
    // The displayed transcript is built from this and the partial text, so both signals go out
    // together, and neither when the text is unchanged.
    if (!assign(m_currentTranscript, value))
        return;
    Q_EMIT currentTranscriptChanged();
    Q_EMIT displayTranscriptChanged();
}

void AppState::setPartialTranscript(const QString &value)
{
    if (!assign(m_partialTranscript, value))
        return;
    Q_EMIT partialTranscriptChanged();
    Q_EMIT displayTranscriptChanged();
}

void AppState::setAudioLevel(float value)
{
    if (assign(m_audioLevel, value))
        Q_EMIT audioLevelChanged();
}

void AppState::setRecordingDuration(double value)
{
    if (assign(m_recordingDuration, value))
        Q_EMIT recordingDurationChanged();
}

void AppState::setIsPolishing(bool value)
{
    if (assign(m_isPolishing, value))
        Q_EMIT isPolishingChanged();
}

void AppState::setErrorMessage(const std::optional<QString> &value)
{
    // The flag is settled before the message, so a listener to errorMessageChanged already reads
    // the right kind; an error replacing an equal confirmation text flips only the flag and emits
    // no message signal.
    if (assign(m_errorMessageIsConfirmation, false))
        Q_EMIT errorMessageIsConfirmationChanged();
    if (assign(m_errorMessage, value))
        Q_EMIT errorMessageChanged();
}

void AppState::setConfirmationMessage(const QString &value)
{
    if (assign(m_errorMessageIsConfirmation, true))
        Q_EMIT errorMessageIsConfirmationChanged();
    // Wrapped as an optional so both arguments of assign() have the same type.
    if (assign(m_errorMessage, std::optional<QString>(value)))
        Q_EMIT errorMessageChanged();
}

void AppState::setFairUseWarningPending(bool value)
{
    if (assign(m_fairUseWarningPending, value))
        Q_EMIT fairUseWarningPendingChanged();
}

void AppState::setInviteRewardJustGranted(qint64 value)
{
    if (assign(m_inviteRewardJustGranted, value))
        Q_EMIT inviteRewardJustGrantedChanged();
}

void AppState::setShowingProUpgradePrompt(bool value)
{
    if (assign(m_showingProUpgradePrompt, value))
        Q_EMIT showingProUpgradePromptChanged();
}

void AppState::setShowingUsageDetails(bool value)
{
    if (assign(m_showingUsageDetails, value))
        Q_EMIT showingUsageDetailsChanged();
}

void AppState::setQuotaExhaustedBucket(std::optional<QuotaBucket> value)
{
    if (assign(m_quotaExhaustedBucket, value))
        Q_EMIT quotaExhaustedBucketChanged();
}

void AppState::setPaymentSuccessMessage(const std::optional<QString> &value)
{
    if (assign(m_paymentSuccessMessage, value))
        Q_EMIT paymentSuccessMessageChanged();
}

void AppState::setIsAuthenticated(bool value)
{
    if (!assign(m_isAuthenticated, value))
        return;
    // isSharedQuota() and both quota texts read the sign-in flag, hence the extra signal.
    Q_EMIT isAuthenticatedChanged();
    Q_EMIT quotaTextsChanged();
}

void AppState::setUserId(const std::optional<QString> &value)
{
    if (assign(m_userId, value))
        Q_EMIT userIdChanged();
}

void AppState::setUserName(const std::optional<QString> &value)
{
    if (assign(m_userName, value))
        Q_EMIT userNameChanged();
}

void AppState::setUserEmail(const std::optional<QString> &value)
{
    if (assign(m_userEmail, value))
        Q_EMIT userEmailChanged();
}

void AppState::setUserPlan(UserPlan value)
{
    if (!assign(m_userPlan, value))
        return;
    Q_EMIT userPlanChanged();
    Q_EMIT quotaTextsChanged();
}

void AppState::setUserQuota(const std::optional<UserQuota> &value)
{
    // No equality check: a nullopt removes the cache entry, and the constructor relies on this to
    // drop an undecodable cache.
    m_userQuota = value;
    persistUserQuota(m_userQuota);
    Q_EMIT userQuotaChanged();
    Q_EMIT quotaTextsChanged();
}

// The persisted settings are written back on every assignment, even of the current value.
void AppState::setTranslateTargetLanguage(const QString &value)
{
    const bool changed = assign(m_translateTargetLanguage, value);
    m_defaults.setString(kTranslateTargetLanguage, value);
    if (changed)
        Q_EMIT translateTargetLanguageChanged();
}

void AppState::setSoundEnabled(bool value)
{
    const bool changed = assign(m_soundEnabled, value);
    m_defaults.setBool(kSoundEnabled, value);
    if (changed)
        Q_EMIT soundEnabledChanged();
}

void AppState::setHotkeySpec(const HotkeySpec &value)
{
    const bool changed = assign(m_hotkeySpec, value);
    saveRecordHotkey(m_defaults, value);
    if (changed)
        Q_EMIT hotkeySpecChanged();
}

void AppState::setModeHotkeySpec(const HotkeySpec &value)
{
    const bool changed = assign(m_modeHotkeySpec, value);
    saveModeHotkey(m_defaults, value);
    if (changed)
        Q_EMIT modeHotkeySpecChanged();
}

void AppState::setHasMicrophonePermission(bool value)
{
    if (assign(m_hasMicrophonePermission, value))
        Q_EMIT hasMicrophonePermissionChanged();
}

void AppState::setHasAccessibilityPermission(bool value)
{
    if (assign(m_hasAccessibilityPermission, value))
        Q_EMIT hasAccessibilityPermissionChanged();
}

void AppState::setNoiseCancellation(bool value)
{
    const bool changed = assign(m_noiseCancellation, value);
    m_defaults.setBool(kNoiseCancellation, value);
    if (changed)
        Q_EMIT noiseCancellationChanged();
}

QString AppState::displayTranscript() const
{
    // The space appears only when both parts are non-empty: "hello" and "wor" give "hello wor", an
    // empty final text gives just "wor".
    if (m_partialTranscript.isEmpty())
        return m_currentTranscript;
    if (m_currentTranscript.isEmpty())
        return m_partialTranscript;
    return m_currentTranscript + QLatin1Char(' ') + m_partialTranscript;
}

bool AppState::isSharedQuota() const
{
    // Shared when the cached quota is anonymous, the plan is plus or pro, or nobody is signed in;
    // a signed-in free user with a registered quota, or none cached, gets per-mode texts instead.
    return (m_userQuota && !m_userQuota->registered) || m_userPlan == UserPlan::plus || m_userPlan == UserPlan::pro
        || !m_isAuthenticated;
}

std::optional<QString> AppState::sharedQuotaText() const
{
    if (!isSharedQuota())
        return std::nullopt;
    // With no quota cached, a signed-out user sees the fixed three-minute text and a signed-in
    // user sees no line.
    if (!m_userQuota) {
        if (m_isAuthenticated)
            return std::nullopt;
        return QStringLiteral("3 min left");
    }
    // Paid seconds are shown in whole minutes: 3725 seconds gives 3725 / 60 = 62, "62 min left";
    // without the figure there is no line.
    if (m_userQuota->registered) {
        if (!m_userQuota->paidRemainingSeconds)
            return std::nullopt;
        const std::int64_t minutes = saturatingTruncate(*m_userQuota->paidRemainingSeconds) / 60;
        return QString::number(minutes) + QStringLiteral(" min left");
    }
    // The limit (180 seconds when absent, the same three minutes as above) less the seconds used
    // (0 when absent); a limit of 180 with 150 used leaves 30, shown as "30s left".
    const double left = m_userQuota->anonLimit.value_or(180) - m_userQuota->totalSeconds.value_or(0);
    // Zero or negative asks the user to sign in; NaN is kept out of this branch and goes on to
    // saturatingTruncate.
    if (!(left > 0) && !std::isnan(left))
        return QStringLiteral("Sign in for more");
    const std::int64_t seconds = saturatingTruncate(left);
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral("s left");
    return QString::number(seconds / 60) + QStringLiteral(" min left");
}

std::optional<QString> AppState::perModeRemainingText(TranscriptionMode mode) const
{
    if (!m_isAuthenticated || m_userPlan != UserPlan::free || !m_userQuota || !m_userQuota->registered)
        return std::nullopt;
    const double remaining = m_userQuota->remainingSeconds(mode);
    // Same thresholds as the shared line, but exhaustion shows the localised upgrade text and the
    // units are shorter: 90 seconds gives "1 min", 45 gives "45s".
    if (!(remaining > 0) && !std::isnan(remaining))
        return L("quota.upgrade");
    const std::int64_t seconds = saturatingTruncate(remaining);
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral("s");
    return QString::number(seconds / 60) + QStringLiteral(" min");
}

QString AppState::userKey() const
{
    // value_or receives its argument already evaluated, so the anonymous key is derived on the
    // first call even when a user id is set.
    return m_userId.value_or(anonymousUserId());
}

void AppState::persistUserQuota(const std::optional<UserQuota> &quota)
{
    if (!quota) {
        m_defaults.remove(kCachedUserQuota);
        return;
    }
    m_defaults.setData(kCachedUserQuota, QJsonDocument(quota->toJson()).toJson(QJsonDocument::Compact));
}

std::optional<UserQuota> AppState::loadCachedUserQuota() const
{
    // Absent, unparseable or non-object data gives nothing.
    const std::optional<QByteArray> data = m_defaults.dataValue(kCachedUserQuota);
    if (!data)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return UserQuota::fromJson(doc.object());
}

QString AppState::computeAnonymousUserId(UserDefaults &defaults, const std::optional<QString> &platformId)
{
    // A stored key wins, so the key stays the same across launches even if the machine identifier
    // changes.
    if (const auto stored = defaults.stringValue(kAnonUserId))
        return *stored;
    // Without a machine identifier a random UUID is hashed; storing the result below keeps that
    // random key from changing on the next launch.
    const QString source = platformId.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const QByteArray digest = QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha256);
    const QString key = QStringLiteral("anon_") + QString::fromLatin1(digest.toHex());
    defaults.setString(kAnonUserId, key);
    return key;
}

QString AppState::anonymousUserId()
{
    // call_once lets the first caller on any thread do the derivation and the store write; later
    // edits of the stored value are not seen by this process.
    static std::once_flag once;
    static QString key;
    std::call_once(once, [] { key = computeAnonymousUserId(UserDefaults::standard(), platformIdentifier()); });
    return key;
}

HotkeySpec AppState::loadRecordHotkey(const UserDefaults &defaults)
{
    // The JSON form takes precedence over the legacy number; neither load writes the chord back in
    // the new form.
    if (const auto stored = decodeStoredHotkey(defaults, recordHotkeyKey))
        return *stored;
    if (const auto flags = legacyFlags(defaults)) {
        // The legacy number carried no side, so each set modifier bit becomes HotkeySide::any and
        // each clear one HotkeySide::none; fn is a plain flag taken from its bit.
        auto sideOf = [&](std::uint64_t bit) { return (*flags & bit) ? HotkeySide::any : HotkeySide::none; };
        HotkeySpec spec;
        spec.control = sideOf(ModifierFlags::control);
        spec.option = sideOf(ModifierFlags::option);
        spec.shift = sideOf(ModifierFlags::shift);
        spec.command = sideOf(ModifierFlags::command);
        spec.fn = *flags & ModifierFlags::fn;
        return spec;
    }
    return HotkeySpec::defaultRecord();
}

HotkeySpec AppState::loadModeHotkey(const UserDefaults &defaults)
{
    if (const auto stored = decodeStoredHotkey(defaults, modeHotkeyKey))
        return *stored;
    return HotkeySpec::defaultMode();
}

void AppState::saveRecordHotkey(UserDefaults &defaults, const HotkeySpec &spec)
{
    storeHotkey(spec, defaults, recordHotkeyKey);
}

void AppState::saveModeHotkey(UserDefaults &defaults, const HotkeySpec &spec)
{
    storeHotkey(spec, defaults, modeHotkeyKey);
}
