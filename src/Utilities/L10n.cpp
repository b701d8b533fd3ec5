/*
 * Loads key-to-text tables from per-language folders and answers lookups. The constructor tries
 * the candidates of each preferred language in order and keeps the first folder that exists. It
 * also keeps an English table to fall back on. A lookup reads the chosen table, then the English
 * one, then returns the key itself.
 */
#include "Utilities/L10n.h"

#include "Platform/PreferredLanguages.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// An entry that holds exactly this text counts as missing.
const QString missingSentinel = QString::fromUtf8("\u200BMISSING\u200B");
} // namespace

L10n::L10n(QString root, QStringList preferredLanguages)
    : m_root(std::move(root))
{
    for (const QString &tag : preferredLanguages) {
        // For "zh-Hant-TW" the candidates are "zh-Hant-TW", "zh-Hant" and "zh". The first folder
        // that exists wins, even when it holds no texts.
        for (const QString &candidate : candidatesFor(tag)) {
            if (auto table = loadTable(candidate)) {
                m_chosen = std::move(table);
                m_chosenTag = candidate;
                break;
            }
        }
        if (m_chosen)
            break;
    }
    if (!m_chosen)
        m_chosen = std::make_shared<Table>(); // the root itself holds no texts
    if (m_chosenTag == QLatin1String("en"))
        m_english = m_chosen;
    else if (auto english = loadTable(QStringLiteral("en")))
        m_english = std::move(english);
    else
        m_english = m_chosen;
}

QStringList L10n::candidatesFor(const QString &tag)
{
    const QStringList parts = tag.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    QStringList candidates{tag};
    if (parts.size() >= 2)
        candidates << parts.at(0) + QLatin1Char('-') + parts.at(1);
    candidates << parts.at(0);
    return candidates;
}

std::shared_ptr<const L10n::Table> L10n::loadTable(const QString &tag) const
{
    // A tag with a slash or a leading dot is refused, which keeps the folder directly under the
    // root.
    if (tag.contains(QLatin1Char('/')) || tag.startsWith(QLatin1Char('.')))
        return nullptr;
    const QDir dir(m_root + QLatin1Char('/') + tag + QStringLiteral(".lproj"));
    if (!dir.exists())
        return nullptr;
    auto table = std::make_shared<Table>();
    // Files are merged in name order, so a key in a later file overwrites an earlier one.
    // Unreadable files, invalid JSON (read as an empty object) and non-string values are skipped.
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.value().isString())
                table->insert(it.key(), it.value().toString());
        }
    }
    return table;
}

QString L10n::lookup(const QString &key) const
{
    // The sentinel as default tells an absent key from one mapped to an empty text, which is
    // returned as it is.
    const QString found = m_chosen->value(key, missingSentinel);
    if (found != missingSentinel)
        return found;
    if (m_english == m_chosen)
        return key;
    // The key is the default, and an English entry holding the sentinel text also falls back to
    // the key.
    const QString english = m_english->value(key, key);
    return english == missingSentinel ? key : english;
}

const L10n &L10n::shared()
{
    // A function-local static is built once, thread-safely, on the first call; later changes to
    // the preferred languages are not seen.
    static const L10n instance(QStringLiteral(":/l10n"), preferredLanguages());
    return instance;
}

QString L(const QString &key)
{
    return L10n::shared().lookup(key);
}
