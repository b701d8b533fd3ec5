/*
 * Adapts each view controller to the presenter interface the session controller uses. Each adapter
 * owns its controller and forwards every call unchanged, and controller() exposes it to the
 * composition root for as long as the adapter lives.
 */
#pragma once
// The views' own windows behind the session controller's presenters. The composition root is the
// one place that knows both sides, so the views stay free of the controller's interfaces.
#include "App/MainWindowPresenter.h"
#include "App/PillPresenter.h"
#include "App/RecordingPresenter.h"
#include "App/TopUpPresenter.h"
#include "UI/FloatingPill/FloatingPillController.h"
#include "UI/MenuBar/MainWindowLocator.h"
#include "UI/RecordingPanel/RecordingPanelController.h"
#include "UI/Main/Pages/Settings/TopUpWindowController.h"

#include <memory>

class PillWindow final : public PillPresenter {
public:
    // Builds its own pill controller unless one is passed in.
    explicit PillWindow(std::unique_ptr<FloatingPillController> pill = std::make_unique<FloatingPillController>())
        : m_pill(std::move(pill))
    {
    }
    FloatingPillController &controller() const { return *m_pill; }

    void show(AppState *appState, std::function<void()> onTap) override { m_pill->show(appState, std::move(onTap)); }
    void showModeLabel(const QString &text) override { m_pill->showModeLabel(text); }
    void hideWindow() override { m_pill->hideWindow(); }
    void raiseWindow() override { m_pill->raiseWindow(); }

private:
    std::unique_ptr<FloatingPillController> m_pill;
};

class RecordingWindow final : public RecordingPresenter {
public:
    // The recording panel has no default and must be supplied.
    explicit RecordingWindow(std::unique_ptr<RecordingPanelController> panel)
        : m_panel(std::move(panel))
    {
    }
    RecordingPanelController &controller() const { return *m_panel; }

    void show(AppState &appState, std::function<void()> onStop) override { m_panel->show(appState, std::move(onStop)); }
    void closePanel() override { m_panel->closePanel(); }

private:
    std::unique_ptr<RecordingPanelController> m_panel;
};

class TopUpWindow final : public TopUpPresenter {
public:
    explicit TopUpWindow(std::unique_ptr<TopUpWindowController> window = std::make_unique<TopUpWindowController>())
        : m_window(std::move(window))
    {
    }
    TopUpWindowController &controller() const { return *m_window; }

    void setOnPurchase(std::function<void(const QString &productId)> onPurchase) override
    {
        // Replaces any previous purchase handler held in the window's public member.
        m_window->onPurchase = std::move(onPurchase);
    }
    void show() override { m_window->show(); }

private:
    std::unique_ptr<TopUpWindowController> m_window;
};

class LocatedMainWindow final : public MainWindowPresenter {
public:
    // Holds no state; each call goes straight to MainWindowLocator::bringMainWindowForward.
    void bringForward() override { MainWindowLocator::bringMainWindowForward(); }
};
