#include "Platform/CompositingManager.h"

#include <QGuiApplication>

namespace {
std::function<bool()> &probe()
{
    static std::function<bool()> instance;
    return instance;
}

std::function<bool()> &desktopProbe()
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
    return desktopProbe() ? desktopProbe()() : false;
}

void CompositingManager::installDesktopProbe(std::function<bool()> probe)
{
    desktopProbe() = std::move(probe);
}

void CompositingManager::setProbe(std::function<bool()> replacement)
{
    probe() = std::move(replacement);
}
