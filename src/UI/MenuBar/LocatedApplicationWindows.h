#pragma once
#include "Auth/SignInWindowPresenter.h"
#include "UI/MenuBar/MainWindowLocator.h"

// The application's windows as the locator finds them among the top-level windows; those that
// never take the focus (the pill, the recording panel) stay where they are.
class LocatedApplicationWindows final : public SignInWindowPresenter {
public:
    void bringApplicationForward() override { MainWindowLocator::bringApplicationForward(); }
};
