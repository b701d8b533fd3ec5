#pragma once
// The shared state with its two engines, wired as the application wires them, for tests that
// build an AppState of their own rather than the whole application.
#include "App/AppEngines.h"
#include "App/AppState.h"

namespace testing_support {

class WiredAppState : public AppState {
public:
    explicit WiredAppState(UserDefaults &defaults, QObject *parent = nullptr)
        : AppState(defaults, parent)
        , m_engines(*this, defaults)
    {
    }

private:
    AppEngines m_engines;
};

} // namespace testing_support
