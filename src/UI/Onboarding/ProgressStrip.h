#pragma once
#include "UI/Onboarding/OnboardingStep.h"

#include <QWidget>

// The flow's progress: eight numbered pills with their labels (the two hotkey steps share the
// fourth), done ones ticked, the current one filled, joined by connectors that turn green after a
// done pill.
class ProgressStrip final : public QWidget {
    Q_OBJECT
public:
    static constexpr int pillSize = 28;
    static constexpr int spacing = 6;

    explicit ProgressStrip(OnboardingStep current, QWidget *parent = nullptr);

    OnboardingStep currentStep() const { return m_current; }
    void setCurrentStep(OnboardingStep step);

    static OnboardingSteps::PillState state(int logicalStep, OnboardingStep current)
    {
        return OnboardingSteps::pillState(logicalStep, current);
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The width a pill takes: its circle or its label, whichever is wider.
    int pillWidth(int logicalStep) const;

    OnboardingStep m_current;
};
