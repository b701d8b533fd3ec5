#pragma once
#include <QString>

// The scheme and host of a URL as written. QUrl lower-cases both, but the application's own URLs
// are routed on their exact text.
struct RawUrlParts {
    QString scheme;
    QString host;

    // Empty parts when the text does not start with a scheme.
    static RawUrlParts of(const QString &text);
};
