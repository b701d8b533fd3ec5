#pragma once
#include <QWidget>

class HotkeyVisual;
class PracticeStepModel;
class QLabel;
class QScrollArea;

// A practice step: the sample sentence to read with the record chord, and a box with what the
// dictation made of it. The translate step first asks for translate mode. No part of it takes the
// keyboard focus, so a dictation's paste never lands in this window.
class PracticeStepView final : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `model`.
    explicit PracticeStepView(PracticeStepModel *model, QWidget *parent = nullptr);
    ~PracticeStepView() override;

    PracticeStepModel *model() const { return m_model; }
    QString shownResult() const;
    QString shownTitle() const;
    bool showsInstructions() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();

    PracticeStepModel *m_model;
    QLabel *m_title = nullptr;
    QWidget *m_instructions = nullptr;
    QLabel *m_currentMode = nullptr;
    HotkeyVisual *m_modeChord = nullptr;
    QWidget *m_test = nullptr;
    QLabel *m_targetName = nullptr;
    HotkeyVisual *m_recordChord = nullptr;
    QLabel *m_instruction = nullptr;
    QLabel *m_resultLabel = nullptr;
    QLabel *m_result = nullptr;
};
