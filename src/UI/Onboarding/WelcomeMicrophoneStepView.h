#pragma once
#include <QWidget>

class QSpacerItem;

class AppState;
class PermissionChecker;

// The greeting step: the three modes in three lines, then the microphone, asked for by the flow's
// Continue button, which the hint names. It shows when a microphone is already there; when it
// appears it reads the microphone afresh into AppState (which never advances the flow by itself).
class WelcomeMicrophoneStepView final : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `permissionChecker` (a new one when none is given).
    WelcomeMicrophoneStepView(AppState &appState, PermissionChecker *permissionChecker, QWidget *parent = nullptr);
    ~WelcomeMicrophoneStepView() override;

    // The line under the microphone title: the hint, naming the flow's Continue button.
    static QString hintText();

    void refresh();
    bool showsGrantedRow() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateGrantedRow();

    AppState &m_appState;
    PermissionChecker *m_checker;
    QWidget *m_grantedRow = nullptr;
    QSpacerItem *m_grantedGap = nullptr;
};
