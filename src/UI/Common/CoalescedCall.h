#pragma once
#include <QObject>
#include <QTimer>

#include <functional>

// Runs a call once from the event loop, however often it is asked for before then: fields that
// change together cost one rebuild, and nothing is rebuilt inside the click or signal that changed
// it. Bound to its owner, so a call still queued when the owner goes never runs.
class CoalescedCall {
public:
    CoalescedCall(QObject *owner, std::function<void()> call)
        : m_owner(owner)
        , m_call(std::move(call))
    {
    }
    CoalescedCall(const CoalescedCall &) = delete;
    CoalescedCall &operator=(const CoalescedCall &) = delete;

    void request()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, m_owner, [this] {
            m_pending = false;
            m_call();
        });
    }

private:
    QObject *m_owner;
    std::function<void()> m_call;
    bool m_pending = false;
};
