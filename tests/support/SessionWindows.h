#pragma once
// The windows a SessionController shows, as the application builds them (the views' own pill,
// recording panel and top-up window), kept at hand so that tests reach the widgets; bringing the
// main window forward only counts.
#include "App/AppServices.h"
#include "App/SessionController.h"
#include "App/PresentedWindows.h"

#include <memory>

namespace testing_support {

class SessionWindows {
public:
    // `surfaced` counts the times the controller brings the main window forward.
    explicit SessionWindows(int &surfaced)
        : m_surfaced(surfaced)
    {
    }

    // Hands fresh windows to the environment; the controller made from it owns them.
    void wire(SessionController::Environment &env)
    {
        auto panel = std::make_unique<RecordingWindow>(
            std::make_unique<RecordingPanelController>(AppServices::shellActions()));
        auto pill = std::make_unique<PillWindow>();
        auto topUp = std::make_unique<TopUpWindow>();
        m_panel = &panel->controller();
        m_pill = &pill->controller();
        m_topUp = &topUp->controller();
        env.recordingPanel = std::move(panel);
        env.floatingPill = std::move(pill);
        env.topUpWindow = std::move(topUp);
        env.mainWindow = std::make_unique<CountingMainWindow>(m_surfaced);
    }

    RecordingPanelController *panel() const { return m_panel; }
    FloatingPillController *pill() const { return m_pill; }
    TopUpWindowController *topUp() const { return m_topUp; }

private:
    class CountingMainWindow final : public MainWindowPresenter {
    public:
        explicit CountingMainWindow(int &count)
            : m_count(count)
        {
        }
        void bringForward() override { ++m_count; }

    private:
        int &m_count;
    };

    int &m_surfaced;
    RecordingPanelController *m_panel = nullptr;
    FloatingPillController *m_pill = nullptr;
    TopUpWindowController *m_topUp = nullptr;
};

} // namespace testing_support
