#include "App/AppEngines.h"

#include "App/AppState.h"

// Registers both engines with the state, starts the coordinator's auth lifecycle observation, and
// unregisters them on destruction.
AppEngines::AppEngines(AppState &state, UserDefaults &defaults)
    : m_state(state)
    , m_outboundTasks(defaults)
{
    m_state.setEngines(&m_outboundTasks, &m_meeting);
    m_meeting.observeAuthLifecycle();
}

AppEngines::~AppEngines()
{
    m_state.setEngines(nullptr, nullptr);
}
