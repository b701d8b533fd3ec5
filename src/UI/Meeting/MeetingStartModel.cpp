/*
 * Holds the start card's choices and drives a meeting start. The target language is picked at
 * construction from the stored choice, the preferred languages and the system locale, and it is
 * written back to UserDefaults on each menu choice and each start. The translation mode lives only
 * in UserDefaults, and a change of its key from anywhere is relayed as
 * useSonioxTranslationChanged. startMeeting sets the busy flag and launches runStart, which clears
 * the flag again when the coordinator's start finishes or fails.
 */
#include "UI/Meeting/MeetingStartModel.h"

#include "Core/MeetingCoordinator.h"
#include "Core/MeetingError.h"
#include "Platform/UserDefaults.h"
#include "UI/Meeting/MeetingPresentation.h"
#include "Utilities/DebugLog.h"

#include <QLocale>

MeetingStartModel::MeetingStartModel(MeetingCoordinator *coordinator, UserDefaults &defaults,
                                     std::shared_ptr<TimerSource> timers,
                                     std::function<QStringList()> preferredLanguages, QObject *parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_defaults(defaults)
    , m_timers(timers ? std::move(timers) : TimerSource::qt())
    , m_preferredLanguages(std::move(preferredLanguages))
{
    // Every defaults change arrives here; only the mode key is relayed, and a change of the
    // target-language key is not.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(useSonioxTranslationKey))
            Q_EMIT useSonioxTranslationChanged();
    });
    resetTargetLanguage();
}

MeetingStartModel::~MeetingStartModel() = default;

void MeetingStartModel::resetTargetLanguage()
{
    const QString code = MeetingPresentation::initialTargetLanguage(
        m_defaults.stringValue(QString::fromLatin1(targetLanguageKey)),
        m_preferredLanguages ? m_preferredLanguages() : QStringList(), QLocale::system().name());
    // Emits nothing when the computed code matches the current one, so a reset on a new home
    // screen stays silent if nothing differs.
    if (code == m_targetLanguage)
        return;
    m_targetLanguage = code;
    Q_EMIT targetLanguageChanged();
}

void MeetingStartModel::chooseLanguage(const QString &code)
{
    if (code != m_targetLanguage) {
        m_targetLanguage = code;
        Q_EMIT targetLanguageChanged();
    }
    // Stored even when the code equals the one already shown.
    m_defaults.setString(QString::fromLatin1(targetLanguageKey), code);
}

bool MeetingStartModel::useSonioxTranslation() const
{
    return m_defaults.boolValue(QString::fromLatin1(useSonioxTranslationKey)).value_or(false);
}

void MeetingStartModel::selectMode(bool useSoniox)
{
    // Read before the write, so a real switch can be told apart from a repeated choice.
    const bool wasFast = useSonioxTranslation();
    m_defaults.setBool(QString::fromLatin1(useSonioxTranslationKey), useSoniox);
    // The notice shows only on a switch from polish to fast; choosing polish, or choosing fast
    // while already fast, just stores the value.
    if (!useSoniox || wasFast)
        return;
    setShowSwitchToast(true);
    // The callback reaches the model only through a QPointer, so a model destroyed before the 2500
    // ms pass is never touched.
    m_toastTimers.push_back(m_timers->after(switchToastDuration, [self = QPointer<MeetingStartModel>(this)] {
        if (self)
            self->setShowSwitchToast(false);
    }));
}

void MeetingStartModel::setShowSwitchToast(bool show)
{
    if (m_showSwitchToast == show)
        return;
    m_showSwitchToast = show;
    Q_EMIT showSwitchToastChanged();
}

void MeetingStartModel::setIsStarting(bool starting)
{
    if (m_isStarting == starting)
        return;
    m_isStarting = starting;
    Q_EMIT isStartingChanged();
}

void MeetingStartModel::startMeeting()
{
    if (m_isStarting)
        return;
    // Stored before the start, so the choice persists even when the start fails.
    m_defaults.setString(QString::fromLatin1(targetLanguageKey), m_targetLanguage);
    setIsStarting(true);
    runStart(m_targetLanguage);
}

QCoro::Task<> MeetingStartModel::runStart(QString code)
{
    // Nobody awaits this task: every error ends here, and the model may be gone when the
    // coordinator answers (the page switched away meanwhile).
    QPointer<MeetingStartModel> self(this);
    QString failure;
    bool failed = false;
    try {
        QPointer<MeetingCoordinator> coordinator = m_coordinator;
        if (!coordinator)
            throw MeetingError::notReady();
        co_await coordinator->start(code);
    } catch (...) {
        failed = true;
        failure = MeetingPresentation::startErrorText(std::current_exception());
    }
    // Once the model may be gone, only the QPointer is read; no member is touched on this path.
    if (!self) {
        if (failed)
            vlog(QStringLiteral("MeetingPage: a start failed after the page closed"));
        co_return;
    }
    if (failed)
        Q_EMIT startFailed(failure);
    // Reached on success and on failure alike, so the busy flag clears after either outcome; on
    // failure the alert signal goes out first.
    setIsStarting(false);
}
