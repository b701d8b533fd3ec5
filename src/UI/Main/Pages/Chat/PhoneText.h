#pragma once
#include <QString>
#include <QStringView>

#include <optional>

// The phone texts of the planning chat, pure: a number is held as one text, "<code> <digits>"
// (the user's own number is stored without blanks and hyphens, "+66812"). Codes are those of
// PhoneNumberInput::codes(). "Numeric" means the Unicode numeric property, code point by code
// point: digits of any script and numeric symbols such as ½, ² or Ⅻ count; CJK numerals such as
// 一 are letters there and do not.
namespace PhoneText {

bool isNumeric(char32_t c);
// The numeric code points of the text, in order.
QString numericCharacters(QStringView text);
qsizetype numericCount(QStringView text);

// The table code the text begins with (no separator needed after it), if any.
std::optional<QString> leadingCode(QStringView text);
// A number that begins with "+" (after horizontal blanks) and with no code of the table. Such a
// number is never rewritten to another country: it is held until the user picks a code.
bool hasUnsupportedCode(QStringView text);

// The code a number held for its unknown code was given with: "+" and the numeric characters up to
// the first separator ("+358 40 123" → "+358"). Empty when the number does not begin with "+", begins
// with a table code, or runs on without a separator (then nothing tells where its code ends).
QString heldCode(QStringView fullPhone);

// A number as the phone input shows it: the code selected in the menu (none when the number's
// own code is not in the table) and the digits field.
struct Split {
    std::optional<QString> code;
    QString digits;

    bool operator==(const Split &) const = default;
};

// A stored number split for the input. A table code splits off and the numeric characters after
// it are the digits; a "+" with an unknown code gives no code and every digit after the "+"; a
// number without "+" takes `fallbackCode` (the locale's) and all its digits.
Split split(QStringView fullPhone, const QString &fallbackCode);

// The input's text: "<code> <digits>" (the blank stays when there are no digits). Without a code,
// "+" and the digits, so that a number held for its unknown code stays international.
QString compose(const std::optional<QString> &code, const QString &digits);

// A text pasted into the digits field that begins, after blanks, with "+" or "00" and has digits
// after that is an international number: a table code selects that code with the rest as digits,
// an unknown code gives no code. Absent for any other text, which keeps the selected code.
std::optional<Split> parsePasted(QStringView text);

// The digits after the number's table code (all numeric characters when none matches), as the
// card counts them.
int localDigitCount(QStringView phoneNumber);

// Whether the card lets its confirm button act: a supported code and at least three local digits,
// and, when the plan needs the user's own number, a supported code there and four numeric
// characters in it.
bool canConfirm(QStringView phoneNumber, QStringView userPhone, bool needsUserPhone);

// A number made ready for dialling: blanks and hyphens removed, decimal digits of any script
// turned into ASCII digits and other numeric symbols dropped. Absent when its code is not in the
// table.
std::optional<QString> forDialling(QStringView text);

} // namespace PhoneText
