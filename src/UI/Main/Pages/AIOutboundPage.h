#pragma once
#include <QWidget>

class AppState;
class SessionController;
// The AI call page: task list, task detail and the planning chat.
// A stand-in until the real page exists: it shows its name and keeps the real constructor.
class AIOutboundPage final : public QWidget {
    Q_OBJECT
public:
    AIOutboundPage(AppState &appState, SessionController &sessionController, QWidget *parent = nullptr);
};
