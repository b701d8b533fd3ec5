/*
 * Plays a modifier source whose start result is fixed at construction; a failed start leaves it
 * not running. recheck returns recheckAnswer, canReportFn returns fnAvailable, and each call to
 * start, stop and recheck is counted for assertions.
 */
#pragma once
#include "Platform/ModifierSource.h"

// A modifier source the test plays: it reports exactly the words it is told to, repeats included.
class FakeModifierSource final : public ModifierSource {
    Q_OBJECT
public:
    explicit FakeModifierSource(bool startSucceeds = true, QObject *parent = nullptr)
        : ModifierSource(parent), m_startSucceeds(startSucceeds) {}

    bool start() override
    {
        ++startCount;
        m_running = m_startSucceeds;
        return m_startSucceeds;
    }
    void stop() override
    {
        ++stopCount;
        m_running = false;
    }
    bool isRunning() const override { return m_running; }
    std::uint64_t currentFlags() const override { return m_flags; }
    bool recheck() override
    {
        ++recheckCount;
        return recheckAnswer;
    }
    bool canReportFn() const override { return fnAvailable; }

    // The flags are stored and flagsChanged is emitted even when the value equals the previous
    // one, so a repeated report reaches listeners.
    void report(std::uint64_t flags)
    {
        m_flags = flags;
        Q_EMIT flagsChanged(flags);
    }

    int startCount = 0;
    int stopCount = 0;
    int recheckCount = 0;
    bool recheckAnswer = false;
    bool fnAvailable = true;

private:
    bool m_startSucceeds;
    bool m_running = false;
    std::uint64_t m_flags = 0;
};
