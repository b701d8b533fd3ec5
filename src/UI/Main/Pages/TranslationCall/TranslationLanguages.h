#pragma once
#include <QList>
#include <QString>

// A language a translated call can use: the code sent to the call backend and the name shown.
struct TLanguage {
    QString code;
    QString name;

    friend bool operator==(const TLanguage &, const TLanguage &) = default;
};

// The languages of the call page's menus, in menu order.
const QList<TLanguage> &translationLanguages();

// The name of the first language whose code is exactly `code`; the code in upper case when none.
QString languageName(const QString &code);
