#pragma once
#include "Utilities/MainThreadScheduler.h"

#include <map>
#include <utility>

// A scheduler whose clock moves only when the test says so. Actions run in time order (ties in
// the order they were scheduled); actions scheduled while time advances run too when they fall
// inside the advanced span.
class ManualScheduler final : public MainThreadScheduler {
public:
    Handle after(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        const Handle handle = ++m_lastHandle;
        m_pending.emplace(std::make_pair(m_now + delay, handle), std::move(action));
        return handle;
    }

    void cancel(Handle handle) override
    {
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (it->first.second == handle) {
                m_pending.erase(it);
                return;
            }
        }
    }

    void advance(std::chrono::milliseconds span)
    {
        const auto end = m_now + span;
        while (!m_pending.empty() && m_pending.begin()->first.first <= end) {
            auto node = m_pending.extract(m_pending.begin());
            m_now = node.key().first;
            node.mapped()();
        }
        m_now = end;
    }

    std::chrono::milliseconds now() const { return m_now; }
    std::size_t pendingCount() const { return m_pending.size(); }

private:
    std::map<std::pair<std::chrono::milliseconds, Handle>, std::function<void()>> m_pending;
    std::chrono::milliseconds m_now{0};
    Handle m_lastHandle = 0;
};
