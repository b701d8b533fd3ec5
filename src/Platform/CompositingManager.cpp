#include "Platform/CompositingManager.h"

#include "Platform/X11CompositingProbe.h"

#include <QGuiApplication>

namespace {
std::function<bool()> &probe()
{
    static std::function<bool()> instance;
    return instance;
}
} // namespace

bool CompositingManager::isRunning()
{
    if (probe())
        return probe()();
    // Only an X11 desktop can lack one; the offscreen platform and Wayland always blend.
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return true;
    return X11CompositingProbe::isRunning();
}

void CompositingManager::setProbe(std::function<bool()> replacement)
{
    probe() = std::move(replacement);
}
