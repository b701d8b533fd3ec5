#pragma once
#include <QList>
#include <QString>

#include <optional>

// The pages of the main window. The raw value of each is its case name.
enum class AppPage { translationCall, aiOutbound, voiceInput, meeting, dictionary, settings };

namespace AppPages {

// Every page, in declaration order.
QList<AppPage> allCases();
QString rawValue(AppPage page);
// Exact match of one of the six raw values; anything else is no page.
std::optional<AppPage> fromRawValue(const QString &raw);
// The page's title: the localised text for the four sidebar pages, fixed English for the others.
QString title(AppPage page);

} // namespace AppPages
