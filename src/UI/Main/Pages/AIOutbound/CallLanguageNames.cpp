/*
 * Maps a language code to a localized name through two fixed tables. nameFor lower-cases the code
 * and tries the table shared by both cards first. It falls back to the task-card-only table just
 * for Table::taskCard. A miss returns no value, and the caller decides what to show instead.
 */
#include "UI/Main/Pages/AIOutbound/CallLanguageNames.h"

#include "Utilities/L10n.h"

#include <QList>
#include <QStringList>

#include <utility>

namespace CallLanguageNames {

namespace {

using Entry = std::pair<QStringList, const char *>;

// Function-local statics build each table once, on first use. All codes in the tables are lower
// case, which is why nameFor lower-cases its input before looking up.
const QList<Entry> &sharedNames()
{
    static const QList<Entry> names{
        {{QStringLiteral("zh"), QStringLiteral("zh-cn"), QStringLiteral("zh-hans")}, "中文"},
        {{QStringLiteral("zh-tw"), QStringLiteral("zh-hk"), QStringLiteral("zh-hant")}, "繁体中文"},
        {{QStringLiteral("en")}, "英语"},
        {{QStringLiteral("th")}, "泰语"},
        {{QStringLiteral("id")}, "印尼语"},
        {{QStringLiteral("vi")}, "越南语"},
        {{QStringLiteral("ja")}, "日语"},
        {{QStringLiteral("ko")}, "韩语"},
        {{QStringLiteral("ms")}, "马来语"},
        {{QStringLiteral("tl")}, "菲律宾语"},
    };
    return names;
}

const QList<Entry> &taskCardOnlyNames()
{
    static const QList<Entry> names{
        {{QStringLiteral("es")}, "西班牙语"},
        {{QStringLiteral("fr")}, "法语"},
        {{QStringLiteral("de")}, "德语"},
        {{QStringLiteral("ru")}, "俄语"},
        {{QStringLiteral("pt")}, "葡萄牙语"},
        {{QStringLiteral("ar")}, "阿拉伯语"},
    };
    return names;
}

// Scans the entries in table order; the first entry whose code list holds the exact lower-cased
// code wins. Its key goes through L on every call rather than being cached.
std::optional<QString> lookUp(const QList<Entry> &names, const QString &lower)
{
    for (const auto &[codes, key] : names) {
        if (codes.contains(lower))
            return L(key);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> nameFor(const QString &code, Table table)
{
    // Example: "ZH-TW" becomes "zh-tw" and matches the second shared entry. "es" with
    // Table::briefCard misses the shared table, never reaches the second one, and yields none.
    const QString lower = code.toLower();
    if (std::optional<QString> name = lookUp(sharedNames(), lower))
        return name;
    if (table == Table::taskCard)
        return lookUp(taskCardOnlyNames(), lower);
    return std::nullopt;
}

} // namespace CallLanguageNames
