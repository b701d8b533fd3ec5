/*
 * Holds the fixed list of translation targets and turns the user's preferred language identifiers
 * into recognition hints. The no-argument hint call reads the platform preferences and passes them
 * to the list-taking one, which does all the work. qHash lets Language serve as a hash key.
 */
#include "Models/Language.h"

#include "Platform/PreferredLanguages.h"

#include <QRegularExpression>

const QList<Language> &Language::supportedTargets()
{
    // Built once, on the first call, and shared by every later caller; the order of the entries is
    // the display order.
    static const QList<Language> targets{
        {QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("EN")},
        {QStringLiteral("zh"), QStringLiteral("中文"), QStringLiteral("ZH")},
        {QStringLiteral("th"), QStringLiteral("ไทย"), QStringLiteral("TH")},
        {QStringLiteral("vi"), QStringLiteral("Tiếng Việt"), QStringLiteral("VI")},
        {QStringLiteral("id"), QStringLiteral("Bahasa Indonesia"), QStringLiteral("ID")},
        {QStringLiteral("ms"), QStringLiteral("Bahasa Melayu"), QStringLiteral("MS")},
        {QStringLiteral("tl"), QStringLiteral("Filipino"), QStringLiteral("FIL")},
        {QStringLiteral("ar"), QStringLiteral("العربية"), QStringLiteral("AR")},
        {QStringLiteral("ur"), QStringLiteral("اردو"), QStringLiteral("UR")},
        {QStringLiteral("es"), QStringLiteral("Español"), QStringLiteral("ES")},
        {QStringLiteral("ja"), QStringLiteral("日本語"), QStringLiteral("JA")},
        {QStringLiteral("ko"), QStringLiteral("한국어"), QStringLiteral("KO")},
        {QStringLiteral("fr"), QStringLiteral("Français"), QStringLiteral("FR")},
        {QStringLiteral("de"), QStringLiteral("Deutsch"), QStringLiteral("DE")},
        {QStringLiteral("pt"), QStringLiteral("Português"), QStringLiteral("PT")},
        {QStringLiteral("ru"), QStringLiteral("Русский"), QStringLiteral("RU")},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी"), QStringLiteral("HI")},
    };
    return targets;
}

QStringList Language::systemLanguageHints()
{
    return systemLanguageHints(preferredLanguages());
}

QStringList Language::systemLanguageHints(const QStringList &preferred)
{
    // A language subtag is 2 to 8 letters; anything else names no language.
    static const QRegularExpression languageSubtag(QStringLiteral("^[A-Za-z]{2,8}$"));
    static const QRegularExpression separator(QStringLiteral("[-_]"));
    QStringList hints;
    for (const QString &identifier : preferred) {
        // Keeps only the text before the first '-' or '_', lower-cased: "zh-Hant-TW" gives "zh"
        // and " en_US" gives "en", while "C" is one letter, fails the subtag check and is dropped.
        const QString code = identifier.trimmed().section(separator, 0, 0).toLower();
        if (languageSubtag.match(code).hasMatch() && !hints.contains(code))
            hints << code;
    }
    // "en" always ends up in the list exactly once, last unless the user already named it; an
    // empty or wholly unusable input gives just ["en"].
    if (!hints.contains(QLatin1String("en")))
        hints << QStringLiteral("en");
    return hints;
}

size_t qHash(const Language &language, size_t seed) noexcept
{
    // Hashes the same three members that the defaulted operator== compares, so equal languages
    // hash alike.
    return qHashMulti(seed, language.code, language.name, language.shortLabel);
}
