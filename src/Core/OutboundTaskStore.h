#pragma once
#include <QObject>

class UserDefaults;

// The AI call tasks: loaded from the user defaults at creation, kept up to date by their own timers.
class OutboundTaskStore : public QObject {
    Q_OBJECT
public:
    explicit OutboundTaskStore(UserDefaults &defaults, QObject *parent = nullptr);

private:
    UserDefaults &m_defaults;
};
