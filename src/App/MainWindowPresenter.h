#pragma once

// The main window as the session controller sees it: brought forward when a dictation is refused
// or a payment returns. The views implement it; the composition root hands one to the controller.
class MainWindowPresenter {
public:
    virtual ~MainWindowPresenter() = default;

    // Brings the main window forward and gives it the focus; only raises the application when
    // there is none.
    virtual void bringForward() = 0;
};
