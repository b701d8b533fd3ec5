#pragma once
#include "Core/MeetingCoordinator.h"
#include "Core/OutboundTaskStore.h"

class AppState;
class UserDefaults;

// The shared state's two engines, the call store (on the state's settings) and the meeting
// coordinator: built after the state, in that order, and handed to it; gone before it, after
// taking themselves back from it. Whoever owns the state owns these next to it (the application,
// and tests and tools that build a state of their own).
class AppEngines {
public:
    AppEngines(AppState &state, UserDefaults &defaults);
    ~AppEngines();
    AppEngines(const AppEngines &) = delete;
    AppEngines &operator=(const AppEngines &) = delete;

    OutboundTaskStore &outboundTasks() { return m_outboundTasks; }
    MeetingCoordinator &meeting() { return m_meeting; }

private:
    AppState &m_state;
    OutboundTaskStore m_outboundTasks;
    MeetingCoordinator m_meeting;
};
