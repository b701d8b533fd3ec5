/*
 * Holds the built-in table of meeting languages and resolves a code to a display name, preferring
 * a localised text over the table.
 */
#include "Models/MeetingLanguage.h"

#include "Utilities/L10n.h"

const std::vector<MeetingLanguage> &MeetingLanguage::all()
{
    static const std::vector<MeetingLanguage> table{
        {QStringLiteral("zh"), QStringLiteral("中文"), QStringLiteral("Chinese")},
        {QStringLiteral("en"), QStringLiteral("英文"), QStringLiteral("English")},
        {QStringLiteral("id"), QStringLiteral("印尼语"), QStringLiteral("Indonesian")},
        {QStringLiteral("th"), QStringLiteral("泰语"), QStringLiteral("Thai")},
        {QStringLiteral("vi"), QStringLiteral("越南语"), QStringLiteral("Vietnamese")},
        {QStringLiteral("ms"), QStringLiteral("马来语"), QStringLiteral("Malay")},
        {QStringLiteral("tl"), QStringLiteral("菲律宾语"), QStringLiteral("Filipino")},
        {QStringLiteral("ja"), QStringLiteral("日语"), QStringLiteral("Japanese")},
        {QStringLiteral("ko"), QStringLiteral("韩语"), QStringLiteral("Korean")},
    };
    return table;
}

QString MeetingLanguage::nameFor(const QString &code)
{
    return nameFor(code, L10n::shared());
}

QString MeetingLanguage::nameFor(const QString &code, const L10n &texts)
{
    const QString key = QStringLiteral("meeting.lang.") + code.toLower();
    const QString localised = texts.lookup(key);
    // A lookup that comes back equal to its key is treated as having no entry.
    if (localised != key)
        return localised;
    // The table match is exact while the key was lower-cased: "ZH" with no localised entry misses
    // "zh" here and comes back as "ZH".
    for (const MeetingLanguage &language : all()) {
        if (language.code == code)
            return language.name;
    }
    return code.toUpper();
}
