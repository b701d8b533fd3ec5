#pragma once
// What the translated-call page shows, as plain functions of its state. The page's texts are its
// own fixed English and Chinese texts, shown as written in every language.
#include "Core/TranslationCallSession.h"
#include "Models/TranslationCaption.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace TranslationCallTexts {

enum class PagePhase { dialer, ringing, active, ended };

// The prefixes of the country menu, in menu order.
const QStringList &countryCodes();

QString title(PagePhase phase);
// The active view's status line for the current session's phase (none: no session).
QString audioPipelineStatusText(std::optional<TranslationCallSession::Phase> phase);

// The number as typed: digits of any script become ASCII digits; everything else goes
// (spaces, "+", "-", brackets, letters, and numerals that are not decimal digits: ½, ², Ⅷ).
QString filterPhoneDigits(const QString &text);
// Six digits and two different languages.
bool canCall(const QString &phoneDigits, const QString &myLanguage, const QString &theirLanguage);
// What is sent: the prefix and the digits, no separator.
QString dialledNumber(const QString &countryCode, const QString &phoneDigits);
// What is shown: the prefix, a space, the digits.
QString displayPhoneNumber(const QString &countryCode, const QString &phoneDigits);
// The ringing view's progress line.
QString ringingStatus(const QString &statusMessage);

// A caption's first line: its text, or "…" while it has none.
QString captionOriginal(const TranslationCaption &caption);
// A caption's second line.
struct TranslationLine {
    enum class Kind { none, translation, pending };
    Kind kind = Kind::none;
    QString text;
};
TranslationLine captionTranslationLine(const TranslationCaption &caption);

inline const QString kConnectingStatus = QStringLiteral("Connecting to backend…");
inline const QString kRingingStatus = QStringLiteral("Ringing…");
inline const QString kBackendUnreachable = QStringLiteral("Couldn't reach the phone backend. Is it running on %1?");
inline const QString kNoCaptionsYet = QStringLiteral("等待字幕…");
inline const QString kAudioStartFailed = QStringLiteral("音频启动失败：");

// The unreachable text names the configured backend's host and port ("127.0.0.1:3004" by default).
QString backendUnreachableText();

} // namespace TranslationCallTexts
