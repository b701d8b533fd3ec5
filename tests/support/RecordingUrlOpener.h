#pragma once
#include "Platform/UrlOpener.h"

#include <QList>

#include <functional>

// Records the URLs the code under test opens, and installs itself as the shared opener for its
// lifetime.
class RecordingUrlOpener final : public UrlOpener {
public:
    RecordingUrlOpener() { UrlOpener::setShared(this); }
    ~RecordingUrlOpener() override { UrlOpener::setShared(nullptr); }
    bool open(const QUrl &url) override
    {
        opened.append(url);
        if (onOpen)
            onOpen(url);
        return true;
    }
    QList<QUrl> opened;
    // Lets a test look at the world at the moment a URL is opened.
    std::function<void(const QUrl &)> onOpen;
};
