/*
 * Gives each AppPage its place in the page list, a raw string and a display title. fromRawValue
 * inverts rawValue by scanning allCases. A new page therefore needs an entry in allCases and a
 * case in both switches before its raw value can be read back.
 */
#include "UI/Main/AppPage.h"

#include "Utilities/L10n.h"

QList<AppPage> AppPages::allCases()
{
    // The same order as the enum's declaration.
    return {AppPage::translationCall, AppPage::aiOutbound, AppPage::voiceInput,
            AppPage::meeting,         AppPage::dictionary, AppPage::settings};
}

QString AppPages::rawValue(AppPage page)
{
    switch (page) {
    case AppPage::translationCall:
        return QStringLiteral("translationCall");
    case AppPage::aiOutbound:
        return QStringLiteral("aiOutbound");
    case AppPage::voiceInput:
        return QStringLiteral("voiceInput");
    case AppPage::meeting:
        return QStringLiteral("meeting");
    case AppPage::dictionary:
        return QStringLiteral("dictionary");
    case AppPage::settings:
        return QStringLiteral("settings");
    }
    // Reached only for a value outside the enum.
    return {};
}

std::optional<AppPage> AppPages::fromRawValue(const QString &raw)
{
    // A linear, case-sensitive scan of six pages; the first page whose raw value equals raw is
    // returned.
    for (AppPage page : allCases())
        if (rawValue(page) == raw)
            return page;
    return std::nullopt;
}

QString AppPages::title(AppPage page)
{
    switch (page) {
    case AppPage::translationCall:
        // The first two titles are fixed English; the rest come from localisation keys through L.
        return QStringLiteral("Translation Call");
    case AppPage::aiOutbound:
        return QStringLiteral("AI Outbound");
    case AppPage::voiceInput:
        return L("voicetype.title");
    case AppPage::meeting:
        return L("meeting.page.title");
    case AppPage::dictionary:
        return L("dictionary.title");
    case AppPage::settings:
        return L("settings.title");
    }
    return {};
}
