#pragma once
#include <QString>

#include <vector>

class L10n;

// A language a meeting can be translated into. `name` is written in Chinese; `englishName` is
// carried but not shown.
struct MeetingLanguage {
    QString code;
    QString name;
    QString englishName;

    bool operator==(const MeetingLanguage &) const = default;

    // The nine targets, in the order of the target-language menu.
    static const std::vector<MeetingLanguage> &all();

    // Display name of a code: the localised "meeting.lang.<code in lower case>", else the table's
    // name (exact code match), else the code in upper case.
    static QString nameFor(const QString &code);
    static QString nameFor(const QString &code, const L10n &texts);
};
