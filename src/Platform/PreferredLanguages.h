#pragma once
#include <QStringList>

// The user's preferred languages as BCP 47 tags, most preferred first, read from LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG in that order ("zh_CN.UTF-8" → "zh-Hans-CN").
QStringList preferredLanguages();

// The same conversion for one POSIX locale name; empty for "C", "POSIX" or nothing usable.
QString bcp47FromPosixLocale(const QString &posix);
