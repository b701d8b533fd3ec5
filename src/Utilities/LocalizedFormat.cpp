/*
 * Expands printf-like placeholders in one left-to-right pass. Plain text is copied, and each
 * recognised placeholder is replaced by the string argument it selects. Numbered placeholders pick
 * by position, and unnumbered ones take arguments in order from a counter of their own. No number
 * formatting is done: every argument is inserted as the text it already is.
 */
#include "Utilities/LocalizedFormat.h"

namespace {

bool isConversion(QChar c)
{
    static const QString conversions = QStringLiteral("@dDiuUxXoOfeEgGcCsSp");
    return conversions.contains(c);
}

} // namespace

QString fillFormat(const QString &format, const QStringList &arguments)
{
    QString out;
    out.reserve(format.size());
    qsizetype next = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            continue;
        }
        if (format.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // Optional position "N$", then optional length modifiers ("l", "ll"), then the conversion.
        qsizetype j = i + 1;
        qsizetype position = -1;
        qsizetype digitsEnd = j;
        while (digitsEnd < n && format.at(digitsEnd).isDigit() && digitsEnd - j < 3)
            ++digitsEnd;
        // At most three digits count as a position. "%2$@ of %1$@" with ("a", "b") reads 2 after
        // the "%", turns it into index 1, and gives "b of a".
        if (digitsEnd > j && digitsEnd < n && format.at(digitsEnd) == QLatin1Char('$')) {
            position = format.mid(j, digitsEnd - j).toLongLong() - 1;
            j = digitsEnd + 1;
        }
        while (j < n && (format.at(j) == QLatin1Char('l') || format.at(j) == QLatin1Char('h')
                         || format.at(j) == QLatin1Char('q') || format.at(j) == QLatin1Char('z')))
            ++j;
        if (j >= n || !isConversion(format.at(j))) {
            out += c; // not a placeholder: keep the "%" as written
            continue;
        }
        // Numbered placeholders do not move the counter, so "%@ %1$@ %@" with ("a", "b") gives "a
        // a b".
        const qsizetype index = position >= 0 ? position : next++;
        if (index >= 0 && index < arguments.size())
            out += arguments.at(index);
        i = j;
    }
    return out;
}
