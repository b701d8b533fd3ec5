#pragma once
#include <QString>
#include <QStringView>

// Text measured in user-perceived characters (grapheme clusters), not UTF-16 units: what the
// meeting code counts, cuts and shows.
namespace Graphemes {

qsizetype count(QStringView text);
// The UTF-16 offset after the first `characters` characters; the whole length when the text is shorter.
qsizetype offsetAfter(QStringView text, qsizetype characters);
// The first `characters` characters.
QString prefix(QStringView text, qsizetype characters);
// The text without its first `characters` characters.
QString dropPrefix(QStringView text, qsizetype characters);
// The last `characters` characters; the whole text when it is shorter.
QString suffix(QStringView text, qsizetype characters);

// Horizontal white space: tabs and the space separators (no-break and ideographic spaces among
// them), never line breaks.
bool isHorizontalSpace(QChar c);
// Horizontal white space removed at both ends; line breaks stay.
QString trimHorizontal(QStringView text);
bool isHorizontalSpaceOnly(QStringView text);

} // namespace Graphemes
