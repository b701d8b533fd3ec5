/*
 * Turns meeting model values into what the meeting pages show: the screen to pick, clock and
 * duration strings, meter thresholds and heights, a signature of the latest turn, the row under
 * each turn, control bar texts, date patterns, stop banners and start error texts. Each function
 * reads only its arguments and the localized table through L and fillFormat, keeping no state, so
 * views may call them in any order and on every redraw. Every duration first goes through
 * displaySeconds, which clamps at zero.
 */
#include "UI/Meeting/MeetingPresentation.h"

#include "Core/MeetingError.h"
#include "Models/MeetingDocument.h"
#include "Models/MeetingLanguage.h"
#include "Models/MeetingSegment.h"
#include "Utilities/Graphemes.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedError.h"
#include "Utilities/LocalizedFormat.h"
#include "Utilities/NumericConversions.h"

#include <QLocale>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace MeetingPresentation {

namespace {

// Whole seconds of a duration on screen; a duration is never negative.
std::int64_t displaySeconds(double seconds)
{
    // Clamping after the conversion means a negative input such as -3.7 yields 0, whichever way
    // wholeSeconds rounds it.
    return std::max<std::int64_t>(0, wholeSeconds(seconds));
}

QString twoDigits(std::int64_t value)
{
    // Pads to width two with zeros: 7 gives "07" and 42 stays "42"; wider values keep all their
    // digits.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString number(std::int64_t value)
{
    return QString::number(value);
}

} // namespace

bool isAnonymous(const std::optional<QString> &userId)
{
    // The short-circuit makes sure the id is only dereferenced when it is present.
    return !userId || userId->startsWith(QLatin1String("anon_"));
}

Screen screenFor(const std::optional<QString> &userId, MeetingCoordinator::State state)
{
    using State = MeetingCoordinator::State;
    // Running states are checked before sign-in, so the user id only matters once no meeting runs.
    if (state == State::active || state == State::paused)
        return Screen::running;
    if (isAnonymous(userId))
        return Screen::gate;
    // For a signed-in user, an ended meeting shows the review and an idle one shows the home
    // screen.
    return state == State::ended ? Screen::review : Screen::home;
}

QString initialTargetLanguage(const std::optional<QString> &stored, const QStringList &preferredLanguages,
                              const QString &localeName)
{
    // A stored non-empty code is returned without being checked against the language table.
    if (stored && !stored->isEmpty())
        return *stored;
    const QString first = preferredLanguages.isEmpty() ? localeName : preferredLanguages.first();
    // Only the first two characters, lowercased, are looked up: "pt-BR" becomes "pt" and "ZH_Hans"
    // becomes "zh"; a code missing from the table falls back to "en".
    const QString code = first.left(2).toLower();
    const auto &all = MeetingLanguage::all();
    const bool known = std::any_of(all.begin(), all.end(), [&](const MeetingLanguage &l) { return l.code == code; });
    return known ? code : QStringLiteral("en");
}

QString clockText(double seconds)
{
    const std::int64_t s = displaySeconds(seconds);
    // Below an hour, s % 3600 equals s, so 754 seconds gives "12:34" with unpadded minutes.
    if (s < 3600)
        return number((s % 3600) / 60) + QLatin1Char(':') + twoDigits(s % 60);
    // 3725 seconds gives "1:02:05": hours unpadded, minutes and seconds two digits each.
    return number(s / 3600) + QLatin1Char(':') + twoDigits((s % 3600) / 60) + QLatin1Char(':') + twoDigits(s % 60);
}

QString historyDurationText(double seconds)
{
    const std::int64_t s = displaySeconds(seconds);
    if (s < 60)
        return fillFormat(L("meeting.duration.s.format"), {number(s % 60)});
    // Minutes are not capped at the hour: 3725 seconds fills the format with 62 and 5.
    return fillFormat(L("meeting.duration.m_s.format"), {number(s / 60), number(s % 60)});
}

QString reviewDurationText(double seconds)
{
    const std::int64_t s = displaySeconds(seconds);
    if (s < 60)
        return fillFormat(L("meeting.duration.s.format"), {number(s % 60)});
    if (s < 3600)
        return fillFormat(L("meeting.duration.m_s.format"), {number((s % 3600) / 60), number(s % 60)});
    // From an hour on, the seconds are dropped: 3725 seconds fills the format with 1 and 2.
    return fillFormat(L("meeting.duration.h_m.format"), {number(s / 3600), number((s % 3600) / 60)});
}

float barThreshold(int index)
{
    // In single precision, in this order, so that a level equal to the threshold lights its bar.
    const float share = float(index + 1) / 12.0f;
    // Thresholds rise in equal steps: index 0 needs about 0.0708 and index 11 needs 0.85, so any
    // level of 0.85 or more lights all twelve bars.
    return share * 0.85f;
}

qreal barHeight(int index)
{
    // The meter is symmetric with its peak in the middle: indices 5 and 6 get 27.2, while the end
    // indices 0 and 11 get 19.2.
    return 28.0 - 1.6 * std::abs(index - 5.5);
}

bool barLit(int index, float level, bool active)
{
    // An inactive meter lights no bar, whatever the level.
    return active && level >= barThreshold(index);
}

int barsLit(float level, bool active)
{
    int lit = 0;
    // Since thresholds grow with the index, the lit bars always form a run from the left, and the
    // count is the index of the first unlit bar.
    for (int i = 0; i < meterBarCount; ++i)
        lit += barLit(i, level, active) ? 1 : 0;
    return lit;
}

QString lastUpdateSignature(const MeetingDocument *document)
{
    // A null document or one with no segments yields an empty string, which never equals a real
    // signature because those contain the id and dashes.
    if (!document || document->segments().isEmpty())
        return {};
    const MeetingSegment *last = document->segments().last();
    const std::optional<QString> translated = last->translatedText();
    // The id is uppercased without braces, followed by grapheme counts of the displayed original
    // and the translation (0 if none): "<ID>-14-0" becomes "<ID>-14-16" once a translation
    // arrives.
    return last->id().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-') +
           number(Graphemes::count(last->displayOriginal())) + QLatin1Char('-') +
           number(translated ? Graphemes::count(*translated) : 0);
}

TranslationRow translationRowFor(const std::optional<QString> &translatedText, bool translationFailed,
                                 const QString &originalText)
{
    // A present but empty translation means the turn was already in the target language; any
    // present translation outranks the failure flag.
    if (translatedText)
        return translatedText->isEmpty() ? TranslationRow::sameLanguage : TranslationRow::translation;
    if (translationFailed)
        return TranslationRow::failed;
    // With no translation yet, an empty original means speech is still being recognized, and a
    // non-empty one shows the shimmer while the translation is awaited.
    return originalText.isEmpty() ? TranslationRow::recognizing : TranslationRow::shimmer;
}

std::optional<QString> languageLabel(const QString &detectedLanguage)
{
    if (detectedLanguage.isEmpty() || detectedLanguage == QLatin1String("auto"))
        return std::nullopt;
    return MeetingLanguage::nameFor(detectedLanguage);
}

QString avatarLetter(const QString &displayLabel)
{
    // Taking one grapheme rather than one QChar keeps a letter with combining marks, or a
    // surrogate pair, whole.
    return Graphemes::prefix(displayLabel, 1);
}

ToneText stateText(MeetingCoordinator::State state)
{
    switch (state) {
    case MeetingCoordinator::State::active:
        // Only the active state is highlighted, in the live red.
        return {L("meeting.controlbar.recording"), true};
    case MeetingCoordinator::State::paused:
        return {L("meeting.controlbar.paused"), false};
    case MeetingCoordinator::State::idle:
    case MeetingCoordinator::State::ended:
        break;
    }
    // Idle and ended both fall through to the dash; because the switch has no default label, a new
    // State value shows the dash until it is given its own case.
    return {QStringLiteral("—"), false};
}

ToneText sourceLanguageText(const std::optional<QString> &primaryLanguage)
{
    // No language, or "auto", gives the localized auto label without highlight.
    if (primaryLanguage && *primaryLanguage != QLatin1String("auto"))
        return {MeetingLanguage::nameFor(*primaryLanguage), true};
    return {L("meeting.controlbar.auto"), false};
}

QString historySubtitle(qsizetype count)
{
    // Zero gets its own text instead of the count format filled with 0.
    if (count == 0)
        return L("meeting.history.empty");
    return fillFormat(L("meeting.history.count.format"), {number(count)});
}

QString badgeText(qsizetype count)
{
    return number(count);
}

QString qtDatePattern(const QString &unicodePattern)
{
    // Unicode fields become Qt's; literal text is quoted whenever it holds a letter, since Qt reads
    // some letters as fields that Unicode does not (and the other way round). Fields Qt cannot
    // show are left out.
    QString result;
    QString literal;
    // Emits the pending literal text. It runs before each field and once at the end, so literal
    // text and fields keep their order.
    const auto flushLiteral = [&] {
        if (literal.isEmpty())
            return;
        const bool hasLetter = std::any_of(literal.begin(), literal.end(), [](QChar c) {
            return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        });
        QString escaped = literal;
        escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
        // Text without letters needs no quotes, and a quote alone is written as two.
        result += hasLetter ? QLatin1Char('\'') + escaped + QLatin1Char('\'') : escaped;
        literal.clear();
    };
    // Maps a run of n equal pattern letters to Qt's token: "MMMMM" is capped to "MMMM", "EEEE"
    // gives "dddd" and "a" gives "AP"; an unknown letter maps to an empty string, so its field is
    // dropped.
    const auto field = [](QChar letter, qsizetype n) -> QString {
        switch (letter.unicode()) {
        case 'y':
        case 'Y':
        case 'u':
            // Any run length other than two becomes a four-digit year, so "y" and "yyy" both give
            // "yyyy".
            return n == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        case 'M':
        case 'L':
            return QString(std::min<qsizetype>(n, 4), QLatin1Char('M'));
        case 'd':
            return n >= 2 ? QStringLiteral("dd") : QStringLiteral("d");
        case 'E':
        case 'c':
        case 'e':
            return n >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
        case 'a':
        case 'b':
        case 'B':
            return QStringLiteral("AP");
        case 'h':
        case 'K':
            return n >= 2 ? QStringLiteral("hh") : QStringLiteral("h");
        case 'H':
        case 'k':
            return n >= 2 ? QStringLiteral("HH") : QStringLiteral("H");
        case 'm':
            return n >= 2 ? QStringLiteral("mm") : QStringLiteral("m");
        case 's':
            return n >= 2 ? QStringLiteral("ss") : QStringLiteral("s");
        case 'S':
            // Any number of fractional-second letters becomes Qt's three-digit milliseconds.
            return QStringLiteral("zzz");
        default:
            return {};
        }
    };
    const qsizetype size = unicodePattern.size();
    // Traced with "MMM d, h:mm a": "MMM", then the space is flushed before "d", then ", " before
    // "h", ":" before "mm" and a space before "AP", giving "MMM d, h:mm AP".
    for (qsizetype i = 0; i < size;) {
        const QChar c = unicodePattern.at(i);
        if (c == QLatin1Char('\'')) {
            // A doubled quote outside quoted text stands for a single literal quote.
            if (i + 1 < size && unicodePattern.at(i + 1) == QLatin1Char('\'')) {
                literal += QLatin1Char('\'');
                i += 2;
                continue;
            }
            // Quoted text up to the closing quote; '' inside stands for one quote.
            ++i;
            while (i < size) {
                if (unicodePattern.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < size && unicodePattern.at(i + 1) == QLatin1Char('\'')) {
                        literal += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    // The closing quote ends the quoted run; if it never comes, the rest of the
                    // pattern is taken as literal text.
                    ++i;
                    break;
                }
                literal += unicodePattern.at(i++);
            }
            continue;
        }
        // Only ASCII letters start a field; digits, punctuation and other scripts such as CJK
        // collect as literal text.
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        if (!letter) {
            literal += c;
            ++i;
            continue;
        }
        qsizetype n = 1;
        while (i + n < size && unicodePattern.at(i + n) == c)
            ++n;
        // The pending literal is flushed before the field is appended, so the text that came first
        // stays first.
        flushLiteral();
        result += field(c, n);
        i += n;
    }
    flushLiteral();
    return result;
}

QString reviewSubtitle(const QDateTime &startedAt)
{
    // The time is converted to local time before formatting with the system locale, and the
    // pattern comes from the localized table.
    return QLocale::system().toString(startedAt.toLocalTime(), qtDatePattern(L("meeting.review.dateformat")));
}

std::optional<StopBanner> stopBannerFor(const std::optional<MeetingCoordinator::StopReason> &reason)
{
    using Kind = MeetingCoordinator::StopReason::Kind;
    // Both no reason and a user stop give no banner.
    if (!reason)
        return std::nullopt;
    switch (reason->kind) {
    case Kind::userStopped:
        return std::nullopt;
    case Kind::maxDurationReached:
        return StopBanner{StopBanner::Tone::orange, QStringLiteral("hourglass"), L("meeting.review.banner.max.title"),
                          L("meeting.review.banner.max.detail")};
    case Kind::quotaExhausted:
        return StopBanner{StopBanner::Tone::orange, QStringLiteral("clock.badge.exclamationmark"),
                          L("meeting.review.banner.quota.title"), L("meeting.review.banner.quota.detail")};
    case Kind::streamFailure:
        return StopBanner{StopBanner::Tone::red, QStringLiteral("wifi.exclamationmark"),
                          L("meeting.review.banner.network.title"), L(reason->message)};
    }
    // Reached only for a kind value outside the listed cases.
    return std::nullopt;
}

QString startErrorText(const std::exception_ptr &error)
{
    try {
        // Rethrowing is how the exception's type is inspected. MeetingError is caught first, so
        // its own description wins even if it derives from std::exception.
        std::rethrow_exception(error);
    } catch (const MeetingError &meetingError) {
        const QString text = meetingError.errorDescription();
        return text.isEmpty() ? L("meeting.error.unknown") : text;
    } catch (const std::exception &) {
        // Our error types carry a user text of their own, never an address or Qt's error strings.
        const QString text = describeError(error);
        return text.isEmpty() ? L("meeting.error.unknown") : text;
    } catch (...) {
    }
    // Reached for exceptions outside std::exception and for errors whose text came out empty.
    return L("meeting.error.unknown");
}

} // namespace MeetingPresentation
