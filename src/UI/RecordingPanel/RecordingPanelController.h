#pragma once
#include "UI/Common/ShellActions.h"
#include "UI/RecordingPanel/RecordingOverlayView.h"

#include <QObject>
#include <QPointer>

#include <functional>

class AppState;

// Builds, places and fronts the floating panel of the recording overlay. The session controller
// owns one for the life of the process; the application closes the panel when a dictation and its
// polishing are over, and the next show builds a new one.
class RecordingPanelController final : public QObject {
    Q_OBJECT
public:
    // `shell` goes to each panel's view (its upgrade chip opens the payment page).
    explicit RecordingPanelController(ShellActions shell = {}, QObject *parent = nullptr);
    ~RecordingPanelController() override;

    // Shows the panel for the state. An open panel is only brought to the front; when a stop
    // action is given it replaces the one the panel had (a panel opened for an error text has none).
    void show(AppState &appState, std::function<void()> onStop = {});
    // Closes the panel and drops it.
    void closePanel();

    QWidget *panel() const { return m_panel; }
    AppState *appState() const { return m_appState; }
    RecordingOverlayView *view() const { return m_view; }

    static constexpr int panelWidth = 380;
    static constexpr int panelHeight = 90;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitPanel();

    QPointer<QWidget> m_panel;
    QPointer<RecordingOverlayView> m_view;
    AppState *m_appState = nullptr;
    ShellActions m_shell;
    bool m_fitQueued = false;
};
