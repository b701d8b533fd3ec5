/*
 * Maps the nine steps to and from raw integers and onto the eight pills of the progress strip,
 * checking every integer against its range.
 */
#include "UI/Onboarding/OnboardingStep.h"

#include <array>

namespace OnboardingSteps {

std::optional<OnboardingStep> fromRawValue(int raw)
{
    if (raw < 0 || raw >= stepCount)
        return std::nullopt;
    return static_cast<OnboardingStep>(raw);
}

int rawValue(OnboardingStep step)
{
    return static_cast<int>(step);
}

int logicalIndex(OnboardingStep step)
{
    const int raw = rawValue(step);
    // Steps up to recordHotkey keep their raw value and later ones move down by one. modeHotkey
    // (4) therefore shares pill 3 with recordHotkey, and signIn (8) lights pill 7.
    return raw <= rawValue(OnboardingStep::recordHotkey) ? raw : raw - 1;
}

PillState pillState(int logicalStep, OnboardingStep current)
{
    const int index = logicalIndex(current);
    // For example, on modeIntro the index is 4, so pills 0 to 3 are completed, pill 4 is current
    // and pills 5 to 7 are upcoming.
    if (logicalStep < index)
        return PillState::completed;
    return logicalStep == index ? PillState::current : PillState::upcoming;
}

QString pillLabel(int logicalStep)
{
    static const std::array<const char *, logicalStepCount> labels = {
        "辅助功能", "麦克风", "麦克风测试", "快捷键测试", "选择模式", "润色测试", "翻译测试", "登录",
    };
    // An index outside 0 to 7 gives an empty label instead of reading past the array.
    if (logicalStep < 0 || logicalStep >= logicalStepCount)
        return {};
    return QString::fromUtf8(labels[std::size_t(logicalStep)]);
}

} // namespace OnboardingSteps
