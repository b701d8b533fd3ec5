/*
 * Counts the non-white-space code points of a text and how many of them fall in the ranges counted
 * as han, hangul and kana, then picks a language from those shares.
 */
#include "Models/LanguageDetection.h"

namespace {

// The Unicode White_Space property, listed out: QChar::isSpace follows the general category,
// which is close but not guaranteed to stay the same set.
bool isWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

} // namespace

std::optional<QString> detectLanguageFromCharacters(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;

    long long total = 0, han = 0, hangul = 0, kana = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = text[i].unicode();
        // A valid surrogate pair is read as one code point; a lone surrogate counts as one
        // character of its own.
        if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (isWhiteSpace(c))
            continue;
        ++total;
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF))
            ++han;
        else if (c >= 0xAC00 && c <= 0xD7AF)
            ++hangul;
        else if (c >= 0x3040 && c <= 0x30FF)
            ++kana;
    }
    // Fewer than four counted characters, for example "日本" plus a space, is too little to judge.
    if (total < 4)
        return std::nullopt;
    // Shares are whole-number percents checked in this order, so kana wins over han: 1 kana in 10
    // characters gives 10, above 9, hence "ja", while 9 in 100 gives 9 and falls through.
    if (kana * 100 / total > 9)
        return QStringLiteral("ja");
    if (hangul * 100 / total > 29)
        return QStringLiteral("ko");
    if (han * 100 / total >= 30)
        return QStringLiteral("zh");
    return std::nullopt;
}
