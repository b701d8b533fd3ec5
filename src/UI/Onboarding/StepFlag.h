#pragma once
#include <functional>

// A pass flag that belongs to the onboarding flow, handed to a step that reads and sets it. The
// flow keeps the value across visits; the step lives only while it is shown.
struct StepFlag {
    std::function<bool()> get;
    std::function<void(bool)> set;

    bool value() const { return get ? get() : false; }
    void assign(bool v) const
    {
        if (set)
            set(v);
    }
};
