#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// The text lookup by key. Tables live in a resource folder holding one "<tag>.lproj" folder per
// language, each with any number of flat JSON files of key → text, merged.
class L10n {
public:
    // The language table is chosen once, from the preferred languages, and kept.
    L10n(QString root, QStringList preferredLanguages);

    QString lookup(const QString &key) const;
    // The folder tag the table was chosen from; empty when no language matched.
    QString chosenLanguage() const { return m_chosenTag; }

    // The lookup of the application (":/l10n", the user's preferred languages).
    static const L10n &shared();
    static QStringList candidatesFor(const QString &tag);

private:
    using Table = QHash<QString, QString>;
    std::shared_ptr<const Table> loadTable(const QString &tag) const;

    QString m_root;
    QString m_chosenTag;
    std::shared_ptr<const Table> m_chosen;  // the chosen language, or the (empty) root table
    std::shared_ptr<const Table> m_english; // "en", or the same object as m_chosen when absent
};

// Shorthand used by every view: L("meeting.controlbar.pause").
QString L(const QString &key);
inline QString L(const char *key) { return L(QString::fromUtf8(key)); }
