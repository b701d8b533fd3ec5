#pragma once
#include <QWidget>

class AppState;
// The user's vocabulary list kept on the backend.
// A stand-in until the real page exists: it shows its name and keeps the real constructor.
class DictionaryPage final : public QWidget {
    Q_OBJECT
public:
    DictionaryPage(AppState &appState, QWidget *parent = nullptr);
};
