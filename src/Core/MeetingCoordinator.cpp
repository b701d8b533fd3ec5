#include "Core/MeetingCoordinator.h"

#include "App/AppNotifications.h"
#include "App/AppState.h"
#include "Platform/NotificationCenter.h"

MeetingCoordinator::MeetingCoordinator(QObject *parent)
    : QObject(parent)
{
}

void MeetingCoordinator::observeAuthLifecycle()
{
    auto &center = NotificationCenter::defaultCenter();
    QPointer<MeetingCoordinator> self(this);
    for (const QString &name : {talwenUserSignedOut, talwenUserSignedIn}) {
        center.addObserver(name, this, [self](const QVariant &) {
            if (self)
                self->reloadHistory();
        });
    }
}

void MeetingCoordinator::bind(AppState *state, QObject *authSession)
{
    m_state = state;
    m_authSession = authSession;
    reloadHistory();
}

void MeetingCoordinator::reloadHistory()
{
    // The meeting history arrives with the meeting store.
}
