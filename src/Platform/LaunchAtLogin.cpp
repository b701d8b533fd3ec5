/*
 * Serves the installed LaunchAtLogin through shared(), falling back to a static one that is never
 * enabled.
 */
#include "Platform/LaunchAtLogin.h"

namespace {
class Unavailable final : public LaunchAtLogin {
public:
    bool isEnabled() const override { return false; }
    // Turning off succeeds because it is already off; turning on always reports failure.
    bool setEnabled(bool enabled) override { return !enabled; }
};

LaunchAtLogin *&current()
{
    static LaunchAtLogin *launch = nullptr;
    return launch;
}
} // namespace

LaunchAtLogin &LaunchAtLogin::shared()
{
    static Unavailable unavailable;
    return current() ? *current() : unavailable;
}

void LaunchAtLogin::setShared(LaunchAtLogin *launch)
{
    current() = launch;
}
