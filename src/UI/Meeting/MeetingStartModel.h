#pragma once
#include "Utilities/TimerSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <list>
#include <memory>

class MeetingCoordinator;
class UserDefaults;

// The state behind the start card: the chosen target language and translation mode, the busy
// flag of a start and the switch notice. Owned by the meeting page rather than the card, because
// a successful start replaces the home screen (and the card with it) while the start still runs.
class MeetingStartModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *targetLanguageKey = "meeting.targetLanguage";
    static constexpr const char *useSonioxTranslationKey = "meeting.useSonioxTranslation";
    static constexpr std::chrono::milliseconds switchToastDuration{2500};

    MeetingStartModel(MeetingCoordinator *coordinator, UserDefaults &defaults, std::shared_ptr<TimerSource> timers,
                      std::function<QStringList()> preferredLanguages, QObject *parent = nullptr);
    ~MeetingStartModel() override;

    QString targetLanguage() const { return m_targetLanguage; }
    // Takes the first target again, as a new home screen does.
    void resetTargetLanguage();
    // A language chosen in the menu: shown at once and stored at once.
    void chooseLanguage(const QString &code);

    // True selects the fast mode (the recognition service translates), false the polish mode.
    bool useSonioxTranslation() const;
    void selectMode(bool useSoniox);
    bool showSwitchToast() const { return m_showSwitchToast; }

    bool isStarting() const { return m_isStarting; }
    // The start button: stores the language and starts a meeting, unless a start is under way.
    void startMeeting();

Q_SIGNALS:
    void targetLanguageChanged();
    void useSonioxTranslationChanged();
    void showSwitchToastChanged();
    void isStartingChanged();
    // A start failed; `message` is the user text for the alert.
    void startFailed(const QString &message);

private:
    QCoro::Task<> runStart(QString code);
    void setIsStarting(bool starting);
    void setShowSwitchToast(bool show);

    QPointer<MeetingCoordinator> m_coordinator;
    UserDefaults &m_defaults;
    std::shared_ptr<TimerSource> m_timers;
    std::function<QStringList()> m_preferredLanguages;
    QString m_targetLanguage;
    bool m_isStarting = false;
    bool m_showSwitchToast = false;
    // One timer per switch to fast; none is cancelled, so the earliest hides the notice.
    std::list<TimerSource::HandlePtr> m_toastTimers;
};
