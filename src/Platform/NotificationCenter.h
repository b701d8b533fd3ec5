#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

// Process-wide named notifications. Observers run on the main thread: a post from the main
// thread delivers at once, a post from another thread is queued to it. An observer lives as long
// as its context object; the center never keeps the context alive.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QVariant &object)>;

    static NotificationCenter &defaultCenter();

    void addObserver(const QString &name, QObject *context, Handler handler);
    void post(const QString &name, const QVariant &object = {});

Q_SIGNALS:
    // Emitted for every delivered notification, after its observers ran (views may connect here).
    void posted(const QString &name, const QVariant &object);

private:
    void deliver(const QString &name, const QVariant &object);

    struct Observer {
        QString name;
        QPointer<QObject> context;
        bool hadContext = false;
        Handler handler;
    };
    std::vector<Observer> m_observers;
};
