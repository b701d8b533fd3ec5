#pragma once
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

// One translation target. `shortLabel` is the short upper-case label shown in pickers.
struct Language {
    QString code; // the code the backend and the settings use
    QString name; // the language's own name, in its own script
    QString shortLabel;

    QString id() const { return code; }
    bool operator==(const Language &) const = default;

    // The fixed list of translation targets, in display order.
    static const QList<Language> &supportedTargets();

    // Recognition language hints: the primary language subtag of each preferred language of the
    // user, plus "en", each once.
    static QStringList systemLanguageHints();
    static QStringList systemLanguageHints(const QStringList &preferredLanguages);
};

size_t qHash(const Language &language, size_t seed = 0) noexcept;
