#pragma once
#include <QWidget>

#include <functional>

class AppState;
class SessionController;

// The sheet with the month's voice and meeting usage (460 × 520). A stand-in until the real sheet
// exists: a title and its close control.
class UsageDetailsView final : public QWidget {
    Q_OBJECT
public:
    UsageDetailsView(AppState &appState, SessionController &sessionController, std::function<void()> onDismiss,
                     QWidget *parent = nullptr);

    static constexpr QSize preferredSize() { return QSize(460, 520); }
};
