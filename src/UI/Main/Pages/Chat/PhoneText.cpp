/*
 * Pure text rules behind the phone input and the proposed-call card: splitting a stored number
 * into a table code and digits, composing it back, reading pasted international numbers, gating
 * the confirm button and cleaning a number for dialling. Every code lookup goes through
 * leadingCode, which walks PhoneNumberInput::codes() in menu order, so a change to that table
 * changes how each function here splits, holds or rejects a number. Numerals are counted and
 * copied by whole code point, never by UTF-16 unit.
 */
#include "UI/Main/Pages/Chat/PhoneText.h"

#include "UI/Main/Pages/Chat/PhoneNumberInput.h"
#include "Utilities/Graphemes.h"

#include <QChar>

namespace PhoneText {

namespace {

void appendCodePoint(QString &out, char32_t c)
{
    // QChar::fromUcs4 yields one or two UTF-16 units, so a numeral outside the basic plane is
    // appended whole rather than as half a surrogate pair.
    out.append(QStringView(QChar::fromUcs4(c)));
}

// Blanks, hyphens and brackets between the digit groups of a pasted number.
bool isGroupSeparator(QChar c)
{
    return Graphemes::isHorizontalSpace(c) || c == QLatin1Char('-') || c == QLatin1Char('(')
        || c == QLatin1Char(')') || c == QLatin1Char('.');
}

} // namespace

bool isNumeric(char32_t c) { return QChar::isNumber(c); }

QString numericCharacters(QStringView text)
{
    QString out;
    // toUcs4 joins surrogate pairs first, so each numeral counts once whatever its encoding.
    for (const char32_t c : text.toUcs4()) {
        if (isNumeric(c))
            appendCodePoint(out, c);
    }
    return out;
}

qsizetype numericCount(QStringView text)
{
    qsizetype count = 0;
    for (const char32_t c : text.toUcs4()) {
        if (isNumeric(c))
            ++count;
    }
    return count;
}

std::optional<QString> leadingCode(QStringView text)
{
    for (const PhoneNumberInput::DialCode &row : PhoneNumberInput::codes()) {
        // A plain prefix test: "+15550" matches "+1" with no blank between.
        if (text.startsWith(row.code))
            return row.code;
    }
    return std::nullopt;
}

bool hasUnsupportedCode(QStringView text)
{
    const QString trimmed = Graphemes::trimHorizontal(text);
    return trimmed.startsWith(QLatin1Char('+')) && !leadingCode(trimmed);
}

QString heldCode(QStringView fullPhone)
{
    const QString trimmed = Graphemes::trimHorizontal(fullPhone);
    if (!trimmed.startsWith(QLatin1Char('+')) || leadingCode(trimmed))
        return QString();
    const QStringView rest = QStringView(trimmed).mid(1);
    qsizetype end = 0;
    // Example: "+358 40 123" (a code outside the table) gives rest "358 40 123", stops at the
    // blank with end 3 and yields "+358"; "+35840123" runs to the end and yields nothing.
    while (end < rest.size() && rest.at(end).isDigit())
        ++end;
    if (end == 0 || end == rest.size())
        return QString();
    return QLatin1Char('+') + rest.left(end).toString();
}

Split split(QStringView fullPhone, const QString &fallbackCode)
{
    const QString trimmed = Graphemes::trimHorizontal(fullPhone);
    if (const auto code = leadingCode(trimmed))
        return {code, numericCharacters(Graphemes::trimHorizontal(QStringView(trimmed).mid(code->size())))};
    if (trimmed.startsWith(QLatin1Char('+')))
        return {std::nullopt, numericCharacters(QStringView(trimmed).mid(1))};
    return {fallbackCode, numericCharacters(trimmed)};
}

QString compose(const std::optional<QString> &code, const QString &digits)
{
    if (!code)
        return QLatin1Char('+') + digits;
    return *code + QLatin1Char(' ') + digits;
}

std::optional<Split> parsePasted(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    const QStringView rest = text.mid(start);
    QStringView afterPrefix;
    if (rest.startsWith(QLatin1Char('+')))
        afterPrefix = rest.mid(1);
    else if (rest.startsWith(QLatin1String("00")))
        afterPrefix = rest.mid(2);
    else
        return std::nullopt;

    // A leading "00" is read as "+": " 00 1 (555) 010" becomes "+1555010", which splits as code
    // "+1" and digits "555010".
    QString compact = QStringLiteral("+");
    for (const QChar c : afterPrefix) {
        if (!isGroupSeparator(c))
            compact.append(c);
    }
    // A bare "+" or "00" with no numeral after it is not taken as a number and leaves the selected
    // code alone.
    if (numericCount(compact) == 0)
        return std::nullopt;
    if (const auto code = leadingCode(compact))
        return Split{code, numericCharacters(QStringView(compact).mid(code->size()))};
    return Split{std::nullopt, numericCharacters(compact)};
}

int localDigitCount(QStringView phoneNumber)
{
    const QString trimmed = Graphemes::trimHorizontal(phoneNumber);
    if (const auto code = leadingCode(trimmed))
        return int(numericCount(Graphemes::trimHorizontal(QStringView(trimmed).mid(code->size()))));
    return int(numericCount(trimmed));
}

bool canConfirm(QStringView phoneNumber, QStringView userPhone, bool needsUserPhone)
{
    // Example: "+1 55" has two local digits and cannot be confirmed; "+1 555" can, when no own
    // number is needed.
    if (hasUnsupportedCode(phoneNumber) || localDigitCount(phoneNumber) < 3)
        return false;
    if (needsUserPhone)
        return !hasUnsupportedCode(userPhone) && numericCount(userPhone) >= 4;
    return true;
}

std::optional<QString> forDialling(QStringView text)
{
    QString cleaned = text.toString();
    cleaned.remove(QLatin1Char(' '));
    cleaned.remove(QLatin1Char('-'));
    if (hasUnsupportedCode(cleaned))
        return std::nullopt;
    QString out;
    for (const char32_t c : cleaned.toUcs4()) {
        // QChar::isDigit holds only for decimal digits, so "٥" becomes "5" while "½", numeric but
        // not a decimal digit, falls to the next branch and is dropped; "+", letters and brackets
        // are kept.
        if (QChar::isDigit(c))
            out.append(QChar(u'0' + QChar::digitValue(c)));
        else if (!isNumeric(c))
            appendCodePoint(out, c);
    }
    return out;
}

} // namespace PhoneText
