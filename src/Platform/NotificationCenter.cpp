/*
 * Runs the handlers registered under a notification's name on the center's own thread, queuing
 * posts from other threads, then emits posted with the same name and object.
 */
#include "Platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Allocated on the heap and never deleted.
    static auto *center = new NotificationCenter;
    return *center;
}

void NotificationCenter::addObserver(const QString &name, QObject *context, Handler handler)
{
    // hadContext keeps observers registered without a context for good, while one whose context
    // later reads null is dropped at the next delivery.
    m_observers.push_back({name, context, context != nullptr, std::move(handler)});
}

void NotificationCenter::post(const QString &name, const QVariant &object)
{
    if (QThread::currentThread() == thread()) {
        deliver(name, object);
        return;
    }
    QMetaObject::invokeMethod(this, [this, name, object] { deliver(name, object); }, Qt::QueuedConnection);
}

void NotificationCenter::deliver(const QString &name, const QVariant &object)
{
    // Drop observers whose context is gone; copy the rest so a handler may add observers.
    std::erase_if(m_observers, [](const Observer &o) { return o.hadContext && !o.context; });
    std::vector<Handler> handlers;
    for (const Observer &o : m_observers) {
        if (o.name == name)
            handlers.push_back(o.handler);
    }
    for (const Handler &h : handlers)
        h(object);
    Q_EMIT posted(name, object);
}
