#pragma once
#include "Utilities/TimerSource.h"

#include <QWidget>

#include <memory>

class HotkeyStepModel;
class HotkeyVisual;
class KitButton;
class QLabel;

// A hotkey test step (record chord or mode chord): the title, a hand pointing down at the chord's
// key caps, which light while exactly the chord is held, the question, and the two buttons. It
// holds the global hotkeys paused from its show event to its hide event.
class HotkeyStepView final : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `model`.
    HotkeyStepView(HotkeyStepModel *model, std::shared_ptr<TimerSource> timers, QWidget *parent = nullptr);
    ~HotkeyStepView() override;

    HotkeyStepModel *model() const { return m_model; }
    // The caps; nullptr while the mode chord has no keys.
    HotkeyVisual *visual() const;
    bool showsUnsetText() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshChord();

    HotkeyStepModel *m_model;
    HotkeyVisual *m_visual = nullptr;
    QLabel *m_unset = nullptr;
};
