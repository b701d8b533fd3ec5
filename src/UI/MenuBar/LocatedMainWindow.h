#pragma once
#include "App/MainWindowPresenter.h"
#include "UI/MenuBar/MainWindowLocator.h"

// The main window as the locator finds it among the application's top-level windows.
class LocatedMainWindow final : public MainWindowPresenter {
public:
    void bringForward() override { MainWindowLocator::bringMainWindowForward(); }
};
