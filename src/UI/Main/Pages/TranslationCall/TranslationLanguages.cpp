/*
 * Holds the fixed table of call languages, and a lookup by code over it that falls back to the
 * code itself.
 */
#include "UI/Main/Pages/TranslationCall/TranslationLanguages.h"

const QList<TLanguage> &translationLanguages()
{
    static const QList<TLanguage> languages{
        {QStringLiteral("zh"), QStringLiteral("Chinese (中文)")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("th"), QStringLiteral("Thai (ไทย)")},
        {QStringLiteral("id"), QStringLiteral("Indonesian (Bahasa)")},
        {QStringLiteral("vi"), QStringLiteral("Vietnamese (Tiếng Việt)")},
        {QStringLiteral("ms"), QStringLiteral("Malay (Bahasa Melayu)")},
        {QStringLiteral("tl"), QStringLiteral("Tagalog")},
        {QStringLiteral("ja"), QStringLiteral("Japanese (日本語)")},
        {QStringLiteral("ko"), QStringLiteral("Korean (한국어)")},
    };
    return languages;
}

QString languageName(const QString &code)
{
    // A linear scan over the table; the first entry with an equal code wins.
    for (const TLanguage &language : translationLanguages()) {
        if (language.code == code)
            return language.name;
    }
    // An unknown code still shows something: "fr" gives "FR".
    return code.toUpper();
}
