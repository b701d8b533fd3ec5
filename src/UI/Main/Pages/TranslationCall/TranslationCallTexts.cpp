/*
 * Pure functions that turn the page's state into the text shown or sent; they keep no state beyond
 * two static tables. filterPhoneDigits normalises typed digits, canCall gates the Call button, and
 * backendUnreachableText reads PhoneEndpoint's base URL afresh on every call.
 */
#include "UI/Main/Pages/TranslationCall/TranslationCallTexts.h"

#include "Network/PhoneEndpoint.h"

namespace TranslationCallTexts {

const QStringList &countryCodes()
{
    // The first entry matches the model's default country code.
    static const QStringList codes{QStringLiteral("+66"), QStringLiteral("+86"), QStringLiteral("+1"),
                                   QStringLiteral("+44"), QStringLiteral("+62"), QStringLiteral("+84"),
                                   QStringLiteral("+60"), QStringLiteral("+63"), QStringLiteral("+81"),
                                   QStringLiteral("+82")};
    return codes;
}

QString title(PagePhase phase)
{
    switch (phase) {
    case PagePhase::dialer:
        return QStringLiteral("Translation Dialer");
    case PagePhase::ringing:
        return QStringLiteral("Calling…");
    case PagePhase::active:
        return QStringLiteral("Translation Call Active");
    case PagePhase::ended:
        return QStringLiteral("Call Ended");
    }
    return {};
}

QString audioPipelineStatusText(std::optional<TranslationCallSession::Phase> phase)
{
    if (!phase)
        return QStringLiteral("通话中");
    switch (*phase) {
    case TranslationCallSession::Phase::connecting:
        return QStringLiteral("等待后端确认…");
    case TranslationCallSession::Phase::readyForAudio:
        return QStringLiteral("已连上后端，等对方接通…");
    case TranslationCallSession::Phase::connected:
        return QStringLiteral("通话中（音频管线开发中：你和对方的字幕已在下方实时显示，语音 D2/D3 接入）");
    case TranslationCallSession::Phase::ended:
        return QStringLiteral("通话已结束");
    }
    return {};
}

QString filterPhoneDigits(const QString &text)
{
    QString out;
    // Code points rather than QChars, so digits outside the Basic Multilingual Plane, which are
    // stored as surrogate pairs, are seen whole.
    const QList<uint> codePoints = text.toUcs4();
    for (const uint c : codePoints) {
        // Decimal digits of every script (full-width, Arabic-Indic, Devanagari, Thai, …) stand for
        // the same number; other numerals (fractions, superscripts, Roman numerals) do not dial.
        if (QChar::isDigit(char32_t(c))) {
            const int value = QChar::digitValue(char32_t(c));
            // Example: full-width "１" (U+FF11) has value 1 and becomes "1"; the range check keeps
            // the output to single ASCII digits.
            if (value >= 0 && value <= 9)
                out.append(QLatin1Char(char('0' + value)));
        }
    }
    return out;
}

bool canCall(const QString &phoneDigits, const QString &myLanguage, const QString &theirLanguage)
{
    // Example: "12345" with zh and th fails on five digits; "123456" with zh and zh fails on the
    // languages; "123456" with zh and th passes. The country code is not checked.
    return phoneDigits.size() >= 6 && myLanguage != theirLanguage;
}

QString dialledNumber(const QString &countryCode, const QString &phoneDigits) { return countryCode + phoneDigits; }

QString displayPhoneNumber(const QString &countryCode, const QString &phoneDigits)
{
    return countryCode + QLatin1Char(' ') + phoneDigits;
}

QString ringingStatus(const QString &statusMessage)
{
    // An empty status message, as after resetDialer, shows the ringing text instead.
    return statusMessage.isEmpty() ? kRingingStatus : statusMessage;
}

QString captionOriginal(const TranslationCaption &caption)
{
    return caption.original.isEmpty() ? QStringLiteral("…") : caption.original;
}

TranslationLine captionTranslationLine(const TranslationCaption &caption)
{
    // A non-empty translation wins; an unfinished caption without one shows the pending line; a
    // finished caption without one gets no second line.
    if (caption.translation && !caption.translation->isEmpty())
        return {TranslationLine::Kind::translation, *caption.translation};
    if (!caption.done)
        return {TranslationLine::Kind::pending, QStringLiteral("翻译中…")};
    return {};
}

QString backendUnreachableText()
{
    const QUrl base = PhoneEndpoint::baseURL();
    // The fallback is used when the base URL has no host.
    QString where = QStringLiteral("127.0.0.1:3004");
    if (!base.host().isEmpty()) {
        // A URL with no explicit port takes its scheme's default: an https base gives host:443,
        // any other scheme host:80.
        const int defaultPort = base.scheme() == QLatin1String("https") ? 443 : 80;
        where = base.host(QUrl::FullyEncoded) + QLatin1Char(':') + QString::number(base.port(defaultPort));
    }
    return kBackendUnreachable.arg(where);
}

} // namespace TranslationCallTexts
