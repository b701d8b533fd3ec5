#pragma once
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <optional>

// The phone input of the proposed-call card: a dialling-code menu and a digits field editing one
// text "<code> <digits>". This part holds the fixed knowledge of dialling codes that the chat, the
// card and the input share; it needs no instance.
class PhoneNumberInput {
public:
    struct DialCode {
        QString code; // with its "+"
        QString flag;
        QString name;

        bool operator==(const DialCode &) const = default;
    };

    // The codes offered, in menu order; a number's code is found by trying them in this order.
    // None is a prefix of another, so the first match is the only one.
    static const QList<DialCode> &codes();
    // Region identifier (two letters) → dialling code; every code is one of codes().
    static const std::map<QString, QString> &regionDialCodes();

    // The code of the user's current region, read at every call: "+1" when the locale names no
    // region (taken as "US") or a region outside regionDialCodes().
    static QString localeDefaultCode();

    // The region of the current locale ("" for none). Qt reads it from LC_ALL, LC_MESSAGES and
    // even LANGUAGE before LANG, and only once per process, so tests that need another region
    // set it here; an empty function puts the locale's own back.
    using RegionSource = std::function<QString()>;
    static void setRegionSourceForTesting(RegionSource source);
    static QString currentRegion();
};
