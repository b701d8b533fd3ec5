#pragma once
#include <functional>

class AppState;

// The recording panel as the scenes see it: shown while a dictation runs, its polishing lasts or
// an error text stands, closed after. The views implement it; the session controller keeps the
// one the composition root hands it.
class RecordingPresenter {
public:
    virtual ~RecordingPresenter() = default;

    // Shows the panel for the state, or brings an open one to the front; a given stop action
    // replaces the one the panel had (a panel opened for an error text has none).
    virtual void show(AppState &appState, std::function<void()> onStop) = 0;
    // Closes the panel; the next show() builds a new one.
    virtual void closePanel() = 0;
};
