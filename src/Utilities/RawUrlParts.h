#pragma once
#include <QString>

// The scheme and host of a URL as written. QUrl lower-cases both, but the application's own URLs
// are routed on their exact host; the scheme is case-insensitive and comes back lower-cased.
struct RawUrlParts {
    QString scheme;
    QString host;

    // Empty parts when the text does not start with a scheme.
    static RawUrlParts of(const QString &text);
    // The text with its scheme lower-cased ("TALWEN://activate" is "talwen://activate") and
    // everything else as written; a text without a scheme as it is.
    static QString withLowerCaseScheme(const QString &text);
};
