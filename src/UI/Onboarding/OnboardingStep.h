#pragma once
#include <QString>

#include <optional>

// The nine steps of the first-run flow, in order.
enum class OnboardingStep {
    accessibility = 0,
    microphone = 1,
    micTest = 2,
    recordHotkey = 3,
    modeHotkey = 4,
    modeIntro = 5,
    polishTest = 6,
    translateTest = 7,
    signIn = 8,
};

// What the progress strip shows of the steps: eight pills, the two hotkey steps sharing the fourth.
namespace OnboardingSteps {

constexpr int stepCount = 9;
constexpr int logicalStepCount = 8;

std::optional<OnboardingStep> fromRawValue(int raw);
int rawValue(OnboardingStep step);
// The pill a step lights: 0 … 7.
int logicalIndex(OnboardingStep step);

enum class PillState { completed, current, upcoming };
PillState pillState(int logicalStep, OnboardingStep current);
// The pill's label, the same in every language.
QString pillLabel(int logicalStep);

} // namespace OnboardingSteps
