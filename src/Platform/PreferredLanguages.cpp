/*
 * Turns POSIX locale names from the environment into BCP 47 tags. The codeset and modifier are
 * cut, the language is checked, an optional script and region are reordered, and Chinese gets a
 * script from its region. preferredLanguages gathers names in priority order and keeps each tag
 * once.
 */
#include "Platform/PreferredLanguages.h"

#include <QRegularExpression>

QString bcp47FromPosixLocale(const QString &posix)
{
    QString name = posix.trimmed();
    // Drops the codeset and then the modifier: "de_DE.UTF-8@euro" becomes "de_DE".
    name = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return {};
    const QStringList parts = name.split(QRegularExpression(QStringLiteral("[_-]")), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    const QString language = parts.at(0).toLower();
    static const QRegularExpression languageShape(QStringLiteral("^[a-z]{2,3}$"));
    // Rejects a first part that is not two or three letters, such as "en1" or "english".
    if (!languageShape.match(language).hasMatch())
        return {};
    QString region = parts.size() > 1 ? parts.at(1) : QString();
    QString script;
    if (region.size() == 4) { // already carries a script, as in zh_Hans_CN
        script = region.left(1).toUpper() + region.mid(1).toLower();
        region = parts.size() > 2 ? parts.at(2) : QString();
    }
    region = region.toUpper();
    // Chinese locales name a region; the string tables are keyed by script.
    if (language == QLatin1String("zh") && script.isEmpty()) {
        static const QStringList traditional{QStringLiteral("TW"), QStringLiteral("HK"), QStringLiteral("MO")};
        // zh_TW gives zh-Hant-TW, zh_SG gives zh-Hans-SG, and a bare zh gives zh-Hans.
        script = traditional.contains(region) ? QStringLiteral("Hant") : QStringLiteral("Hans");
    }
    QStringList tag{language};
    if (!script.isEmpty())
        tag << script;
    if (!region.isEmpty())
        tag << region;
    return tag.join(QLatin1Char('-'));
}

QStringList preferredLanguages()
{
    QStringList names;
    const QString language = qEnvironmentVariable("LANGUAGE");
    if (!language.isEmpty())
        names << language.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(var);
        if (!value.isEmpty())
            names << value;
    }
    QStringList tags;
    for (const QString &name : names) {
        const QString tag = bcp47FromPosixLocale(name);
        // Duplicates collapse: LANGUAGE=de_DE together with LANG=de_DE.UTF-8 yields a single
        // de-DE.
        if (!tag.isEmpty() && !tags.contains(tag))
            tags << tag;
    }
    return tags;
}
