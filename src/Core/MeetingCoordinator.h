#pragma once
#include <QObject>
#include <QPointer>

#include <functional>

class AppState;

// The meeting engine: live meetings and the meeting history of the current user.
class MeetingCoordinator : public QObject {
    Q_OBJECT
public:
    explicit MeetingCoordinator(QObject *parent = nullptr);

    // Reloads the history whenever a user signs in or out.
    void observeAuthLifecycle();
    // Keeps the application state (weakly) and reloads the history for the current user.
    void bind(AppState *state, QObject *authSession);
    void reloadHistory();

    // Called when a meeting is refused for want of meeting quota, before the refusal is reported.
    std::function<void()> onQuotaExhausted;

private:
    QPointer<AppState> m_state;
    QPointer<QObject> m_authSession;
};
