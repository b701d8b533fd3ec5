#pragma once
#include "Models/TranscriptionMode.h"
#include "UI/Onboarding/StepFlag.h"

#include <QDateTime>
#include <QWidget>

#include <optional>
#include <vector>

class AppState;
class FauxMenuBar;
class HotkeyVisual;
class QLabel;

// The mode tutorial: the two ways of changing the mode (the mode chord, and our panel icon drawn
// on an imitation panel strip), each with the three modes and the current one marked, and a
// warning while the mode is not polish. The step passes while the mode is polish. Nothing in it
// is a control: it follows AppState.
class ModeIntroStepView final : public QWidget {
    Q_OBJECT
public:
    // `trayAvailable`: whether the desktop shows tray icons (without, the strip is drawn faint with
    // a line saying so); `now`: the moment the strip shows.
    ModeIntroStepView(AppState &appState, StepFlag passed, bool trayAvailable, QDateTime now, QWidget *parent = nullptr);
    ~ModeIntroStepView() override;

    static bool passes(TranscriptionMode mode) { return mode == TranscriptionMode::polish; }
    // The warning line while the mode is not polish; nothing in polish mode.
    static std::optional<QString> warningText(TranscriptionMode mode);

    bool showsWarning() const;
    QString shownWarning() const;
    FauxMenuBar *menuBar() const { return m_menuBar; }
    bool showsNoTrayLine() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void refreshChord();

    AppState &m_appState;
    StepFlag m_passed;
    std::vector<QWidget *> m_rows; // the three rows of each card
    FauxMenuBar *m_menuBar = nullptr;
    HotkeyVisual *m_chord = nullptr;
    QLabel *m_unset = nullptr;
    QLabel *m_warning = nullptr;
    QLabel *m_noTray = nullptr;
};
