#pragma once
#include <QString>
#include <QStringList>

// Fills a localised format text with string arguments. "%@" and "%d" (and the other one-letter
// conversions) take the next argument, "%1$@" takes the numbered one, "%%" is a percent sign.
// A placeholder without an argument is left out; a stray "%" is kept as written. The format is
// never handed to printf, so a bad table entry cannot crash.
QString fillFormat(const QString &format, const QStringList &arguments);
