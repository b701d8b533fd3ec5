#pragma once
#include <QUrl>

// Opens a URL in the user's browser or the matching desktop application. Tests install a
// recording opener so that nothing is launched.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl &url) = 0;

    static UrlOpener &shared();
    // Replaces the shared opener (not owned); nullptr restores the desktop opener.
    static void setShared(UrlOpener *opener);
};
