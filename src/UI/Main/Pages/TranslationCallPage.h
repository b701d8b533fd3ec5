#pragma once
#include <QWidget>

class AppState;
class SessionController;
// The dialler and in-call page of a translated call.
// A stand-in until the real page exists: it shows its name and keeps the real constructor.
class TranslationCallPage final : public QWidget {
    Q_OBJECT
public:
    TranslationCallPage(AppState &appState, SessionController &sessionController, QWidget *parent = nullptr);
};
