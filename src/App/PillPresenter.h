#pragma once
#include <QString>

#include <functional>

class AppState;

// The floating microphone pill as the session controller and the scenes see it. The views
// implement it; the composition root hands one to the controller, which keeps it for the life of
// the process.
class PillPresenter {
public:
    virtual ~PillPresenter() = default;

    // Builds and shows the pill once; later calls change nothing, not even the handler.
    virtual void show(AppState *appState, std::function<void()> onTap) = 0;
    // Names the mode just chosen above the pill for a moment.
    virtual void showModeLabel(const QString &text) = 0;
    // The pill steps aside while the recording panel is up and comes back after it; both do
    // nothing before the first show().
    virtual void hideWindow() = 0;
    virtual void raiseWindow() = 0;
};
