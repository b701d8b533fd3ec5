#pragma once
#include <QWidget>

class AppState;
class SessionController;
// The voice-input page: mode cards, hotkeys, usage entry.
// A stand-in until the real page exists: it shows its name and keeps the real constructor.
class VoiceInputPage final : public QWidget {
    Q_OBJECT
public:
    VoiceInputPage(AppState &appState, SessionController &sessionController, QWidget *parent = nullptr);
};
