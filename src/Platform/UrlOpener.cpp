/*
 * shared() returns the opener given to setShared, or else a static one that passes URLs to
 * QDesktopServices::openUrl. The opener given to setShared is not owned.
 */
#include "Platform/UrlOpener.h"

#include <QDesktopServices>

namespace {
class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

UrlOpener *&current()
{
    static UrlOpener *opener = nullptr;
    return opener;
}
} // namespace

UrlOpener &UrlOpener::shared()
{
    static DesktopUrlOpener desktop;
    return current() ? *current() : desktop;
}

void UrlOpener::setShared(UrlOpener *opener)
{
    current() = opener;
}
