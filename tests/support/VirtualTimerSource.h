/*
 * Keeps each timer as a shared entry in one list and fires timers only inside advance, which moves
 * the virtual clock forward. Both after and every go through add, which sets the due time relative
 * to the current virtual time and returns a handle that removes its entry from the list when
 * destroyed; the handle keeps a raw pointer to the source, so it must not outlive it. advance
 * picks the earliest due entry, reschedules or drops it, then calls it, so callbacks may add or
 * drop timers as they run.
 */
#pragma once
#include "Utilities/TimerSource.h"

#include <chrono>
#include <list>
#include <memory>

// Timers on a virtual clock: nothing runs until the test advances the clock, and then every due
// callback runs in time order, at its due time.
class VirtualTimerSource final : public TimerSource {
public:
    using Clock = std::chrono::nanoseconds;

    HandlePtr after(std::chrono::nanoseconds delay, std::function<void()> callback) override
    {
        return add(delay, std::chrono::nanoseconds::zero(), std::move(callback));
    }
    HandlePtr every(std::chrono::nanoseconds interval, std::function<void()> callback) override
    {
        return add(interval, interval, std::move(callback));
    }

    Clock now() const { return m_now; }
    std::size_t pendingCount() const { return m_entries.size(); }

    void advance(std::chrono::nanoseconds by)
    {
        const Clock end = m_now + by;
        // Rescans the whole list after each callback, because that callback may have added or
        // removed entries. A repeating timer fires once per period inside the span: every(10ns) at
        // 0, then advance(25ns), fires at 10 and 20 and leaves the clock at 25.
        for (;;) {
            auto next = m_entries.end();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                // The strict < keeps the entry found first when due times tie, so timers due at
                // the same instant run in the order they were added.
                if ((*it)->due <= end && (next == m_entries.end() || (*it)->due < (*next)->due))
                    next = it;
            }
            if (next == m_entries.end())
                break;
            std::shared_ptr<Entry> entry = *next;
            m_now = entry->due;
            // A zero interval marks a one-shot, which leaves the list before it runs.
            if (entry->interval > Clock::zero())
                entry->due += entry->interval;
            else
                m_entries.erase(next);
            const std::function<void()> callback = entry->callback; // the handle may go meanwhile
            callback();
        }
        // The clock always ends at the full span, even when the last callback was due earlier or
        // none was due.
        m_now = end;
    }

private:
    struct Entry {
        Clock due;
        Clock interval;
        std::function<void()> callback;
    };
    class VirtualHandle final : public Handle {
    public:
        VirtualHandle(VirtualTimerSource *source, std::shared_ptr<Entry> entry)
            : m_source(source), m_entry(std::move(entry)) {}
        // Removes by pointer identity; for a one-shot that has already fired, nothing is left to
        // remove.
        ~VirtualHandle() override { m_source->m_entries.remove(m_entry); }

    private:
        VirtualTimerSource *m_source;
        std::shared_ptr<Entry> m_entry;
    };

    HandlePtr add(Clock delay, Clock interval, std::function<void()> callback)
    {
        auto entry = std::make_shared<Entry>(Entry{m_now + delay, interval, std::move(callback)});
        m_entries.push_back(entry);
        return std::make_unique<VirtualHandle>(this, entry);
    }

    Clock m_now{0};
    std::list<std::shared_ptr<Entry>> m_entries;
};
