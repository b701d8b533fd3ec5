#pragma once
#include "Core/MeetingCoordinator.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class MeetingDocument;

// What the meeting pages show, as plain functions of the model's values: which screen, the
// clock and duration texts, the level meter, the bubble rows, the banners. The views only render
// what these return.
namespace MeetingPresentation {

enum class Screen { gate, home, running, review };

// Nobody is signed in: no user id, or the anonymous one ("anon_…"). An empty id counts as signed in.
bool isAnonymous(const std::optional<QString> &userId);
// The gate stands only in front of the home and review screens: a meeting that runs stays on
// screen (and can be stopped) when the user signs out meanwhile.
Screen screenFor(const std::optional<QString> &userId, MeetingCoordinator::State state);

// The target language a new home screen starts with: the stored code as it stands, else the
// first preferred language (else the locale's name) when the table has its two-letter code,
// else "en".
QString initialTargetLanguage(const std::optional<QString> &stored, const QStringList &preferredLanguages,
                              const QString &localeName);

// The running clock: "m:ss" below an hour, "h:mm:ss" from there, from whole seconds (NaN and
// negative read as 0, huge values saturate).
QString clockText(double seconds);
// A history row's duration: seconds below a minute, else minutes (uncapped) and seconds.
QString historyDurationText(double seconds);
// The review's duration: seconds, minutes and seconds, or from an hour hours and minutes.
QString reviewDurationText(double seconds);

// The microphone meter: 12 bars, lit from the left while the meeting is active.
constexpr int meterBarCount = 12;
float barThreshold(int index);
qreal barHeight(int index);
bool barLit(int index, float level, bool active);
int barsLit(float level, bool active);

// Changes whenever the last turn's text or translation grows: "<ID>-<characters>-<characters>".
QString lastUpdateSignature(const MeetingDocument *document);

// What stands under a turn's original text.
enum class TranslationRow { translation, sameLanguage, failed, shimmer, recognizing };
TranslationRow translationRowFor(const std::optional<QString> &translatedText, bool translationFailed,
                                 const QString &originalText);
// The language named under the avatar; none for an empty or "auto" language.
std::optional<QString> languageLabel(const QString &detectedLanguage);
// The first user-perceived character of a speaker's label.
QString avatarLetter(const QString &displayLabel);

// The control bar's state line and the source language.
struct ToneText {
    QString text;
    bool highlighted = false; // the live red for the state, onSurface for the language
};
ToneText stateText(MeetingCoordinator::State state);
ToneText sourceLanguageText(const std::optional<QString> &primaryLanguage);

// The history sheet's subtitle and the entry's badge.
QString historySubtitle(qsizetype count);
QString badgeText(qsizetype count);

// A Unicode date pattern ("yyyy年M月d日 EEEE HH:mm", "MMM d, h:mm a") in Qt's format syntax.
QString qtDatePattern(const QString &unicodePattern);
// The review's subtitle: the start in the table's pattern, in the user's locale and time zone.
QString reviewSubtitle(const QDateTime &startedAt);

// The banner that explains why a meeting stopped; none when the user stopped it.
struct StopBanner {
    enum class Tone { orange, red };
    Tone tone = Tone::orange;
    QString symbol;
    QString title;
    QString detail;
};
std::optional<StopBanner> stopBannerFor(const std::optional<MeetingCoordinator::StopReason> &reason);

// The text of a failed start for the alert.
QString startErrorText(const std::exception_ptr &error);

} // namespace MeetingPresentation
