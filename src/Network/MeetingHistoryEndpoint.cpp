/*
 * Handles the backend's meeting history. list, detail and upload go through APIClient's bearer
 * requests, and each answer is decoded by a fromJson that throws DecodingError when its shape is
 * wrong. makeUploadBody turns a MeetingSnapshot into the wire body, resolving speaker ids to
 * display names. On the way back, documentFromList makes a MeetingDocument from a list item and
 * applyListItem refreshes its summary fields. hydrate then replaces its participants and segments
 * with those of the detail, so a document is filled in two stages.
 */
#include "Network/MeetingHistoryEndpoint.h"

#include "Models/JsonObjectReader.h"
#include "Models/LanguageDetection.h"
#include "Models/MeetingDocument.h"
#include "Models/MeetingSegment.h"
#include "Models/Participant.h"
#include "Network/APIClient.h"
#include "Models/DecodingError.h"
#include "Network/URLError.h"
#include "Network/UrlBuilder.h"
#include "Utilities/Graphemes.h"
#include "Utilities/InternetDate.h"

#include <QHash>
#include <QJsonArray>

#include <cmath>
#include <limits>

namespace MeetingHistoryEndpoint {

namespace {

// The name a role is uploaded under; absent for roles that send the speaker's letter.
std::optional<QString> roleName(const QString &rawRole)
{
    if (rawRole == QLatin1String("me"))
        return QStringLiteral("我");
    if (rawRole == QLatin1String("other"))
        return QStringLiteral("对方");
    if (rawRole == QLatin1String("interpreter"))
        return QStringLiteral("翻译");
    return std::nullopt;
}

// A single letter from A to J counts as reserved, so hydrate never stores it as a custom label;
// "B" is reserved, while "K" or "AB" is not.
bool isReservedLabel(const QString &label)
{
    return label.size() == 1 && label.at(0) >= QLatin1Char('A') && label.at(0) <= QLatin1Char('J');
}

// Seconds from the backend become milliseconds without overflow: values whose thousandfold
// does not fit saturate at the ends of the range.
std::int64_t secondsToMilliseconds(std::int64_t seconds)
{
    // limit is 9223372036854775. One second more would overflow int64 when multiplied by 1000, so
    // the maximum is returned instead, and the mirrored test gives the minimum for very negative
    // values.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1000;
    if (seconds > limit)
        return std::numeric_limits<std::int64_t>::max();
    if (seconds < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return seconds * 1000;
}

// A duration the views can show: a finite, non-negative number of seconds.
std::optional<double> usableDuration(const std::optional<double> &seconds)
{
    // NaN, infinities, negative values and a missing value all give nullopt, so callers leave the
    // document's duration as it was.
    if (seconds && std::isfinite(*seconds) && *seconds >= 0)
        return seconds;
    return std::nullopt;
}

QJsonObject objectOf(const QJsonValue &value, const char *what)
{
    // The what text names the member being decoded, so the DecodingError says which part of the
    // answer was not an object.
    if (!value.isObject())
        throw DecodingError(QString::fromLatin1(what) + QStringLiteral(": type mismatch, expected an object"));
    return value.toObject();
}

// An array member: required ones must be present, optional ones may be missing or null.
std::optional<QJsonArray> arrayMember(const QJsonObject &object, const char *key, bool required)
{
    const QJsonValue v = object.value(QLatin1String(key));
    // A required member that is null or missing falls through to the array check and throws.
    if ((v.isUndefined() || v.isNull()) && !required)
        return std::nullopt;
    if (!v.isArray())
        throw DecodingError(QString::fromLatin1(key) + QStringLiteral(": missing or not an array"));
    return v.toArray();
}

void check(const JsonObjectReader &reader, const char *what)
{
    // The reader is asked once, after every member has been read; if any read failed, the whole
    // decode throws.
    if (!reader.ok())
        throw DecodingError(QString::fromLatin1(what)
                            + QStringLiteral(": a required member is missing or a member has the wrong type"));
}

} // namespace

ListItem ListItem::fromJson(const QJsonValue &value)
{
    // Only id is required and the other members may be missing; check throws if id is absent or
    // any member has the wrong type.
    JsonObjectReader r(objectOf(value, "items"));
    ListItem item;
    item.id = r.requiredString("id");
    item.title = r.optionalString("title");
    item.startedAt = r.optionalString("startedAt");
    item.endedAt = r.optionalString("endedAt");
    item.durationSeconds = r.optionalDouble("durationSeconds");
    item.sourceLang = r.optionalString("sourceLang");
    item.targetLang = r.optionalString("targetLang");
    item.segmentCount = r.optionalInteger("segmentCount");
    item.previewText = r.optionalString("previewText");
    item.createdAt = r.optionalString("createdAt");
    check(r, "items");
    return item;
}

ListResponse ListResponse::fromJson(const QJsonValue &value)
{
    const QJsonObject object = objectOf(value, "list");
    JsonObjectReader r(object);
    ListResponse response;
    response.total = r.requiredInteger("total");
    response.page = r.requiredInteger("page");
    response.limit = r.requiredInteger("limit");
    // The counters are checked before the items, so a missing total fails before any item is
    // decoded; a single bad item then fails the whole list.
    check(r, "list");
    // Held in a local: a range over `*arrayMember(...)` would walk an array whose optional is gone.
    const QJsonArray items = *arrayMember(object, "items", true);
    for (const QJsonValue &item : items)
        response.items.append(ListItem::fromJson(item));
    return response;
}

WireSegment WireSegment::fromJson(const QJsonValue &value)
{
    JsonObjectReader r(objectOf(value, "segments"));
    WireSegment w;
    w.speaker = r.optionalString("speaker");
    w.sourceText = r.optionalString("sourceText");
    w.translatedText = r.optionalString("translatedText");
    w.language = r.optionalString("language");
    w.ts = r.optionalInteger("ts");
    check(r, "segments");
    return w;
}

DetailResponse DetailResponse::fromJson(const QJsonValue &value)
{
    const QJsonObject object = objectOf(value, "detail");
    JsonObjectReader r(object);
    DetailResponse d;
    d.id = r.requiredString("id");
    d.title = r.optionalString("title");
    d.startedAt = r.optionalString("startedAt");
    d.endedAt = r.optionalString("endedAt");
    d.durationSeconds = r.optionalDouble("durationSeconds");
    d.sourceLang = r.optionalString("sourceLang");
    d.targetLang = r.optionalString("targetLang");
    d.transcript = r.optionalString("transcript");
    d.translatedTranscript = r.optionalString("translatedTranscript");
    d.segmentCount = r.optionalInteger("segmentCount");
    d.createdAt = r.optionalString("createdAt");
    check(r, "detail");
    // Missing or null segments leave d.segments empty-optional, while an empty array gives an
    // empty list. Any element that is not an object throws.
    if (const auto segments = arrayMember(object, "segments", false)) {
        QList<WireSegment> list;
        for (const QJsonValue &segment : *segments)
            list.append(WireSegment::fromJson(segment));
        d.segments = std::move(list);
    }
    return d;
}

UploadResponse UploadResponse::fromJson(const QJsonValue &value)
{
    JsonObjectReader r(objectOf(value, "upload"));
    UploadResponse response;
    // The ok flag is returned as read; nothing here throws when it is false.
    response.ok = r.requiredBool("ok");
    response.id = r.requiredString("id");
    check(r, "upload");
    return response;
}

QString detailPath(const QString &serverId)
{
    // The id is outside text: one path segment, with "/" and every other reserved character
    // encoded; ids that would still climb or stay in place are refused.
    if (UrlBuilder::isUnsafeSegment(serverId))
        throw URLError(URLError::Code::badURL);
    return meetingsPath + QLatin1Char('/') + UrlBuilder::segment(serverId);
}

// Only the items reach the caller. total, page and limit must still decode, but are then dropped.
QCoro::Task<QList<ListItem>> list(AccessTokenSource *session, int page, int limit)
{
    APIClient::QueryItems query;
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("limit"), QString::number(limit)});
    const ListResponse response = co_await APIClient::authedGet<ListResponse>(meetingsPath, std::move(query), session);
    const QList<ListItem> items = response.items;
    co_return items;
}

QCoro::Task<UploadResponse> upload(AccessTokenSource *session, UploadBody body)
{
    QJsonObject json = body.toJson();
    // The body is serialized before the request, so UploadBody::toJson alone decides which members
    // are sent.
    co_return co_await APIClient::authedPost<UploadResponse>(meetingsPath, std::move(json), session);
}

QCoro::Task<DetailResponse> detail(AccessTokenSource *session, QString serverId)
{
    QString path = detailPath(serverId);
    co_return co_await APIClient::authedGet<DetailResponse>(std::move(path), APIClient::QueryItems(), session);
}

std::optional<QDateTime> parseISO(const QString &text)
{
    return parseInternetDate(text);
}

std::optional<QString> normalizeLang(const std::optional<QString> &language)
{
    if (!language)
        return std::nullopt;
    // Whitespace is trimmed and case folded, so " EN " becomes "en"; empty text and "auto" count
    // as no language.
    const QString normalized = Graphemes::trimHorizontal(*language).toLower();
    if (normalized.isEmpty() || normalized == QLatin1String("auto"))
        return std::nullopt;
    return normalized;
}

bool isSameLanguage(const QString &a, const QString &b)
{
    const QString x = a.toLower(), y = b.toLower();
    // Empty text or "auto" on either side never matches. Otherwise the comparison ignores case and
    // a prefix either way counts, so "zh" matches "zh-CN"; no trimming happens here.
    if (x.isEmpty() || y.isEmpty() || x == QLatin1String("auto") || y == QLatin1String("auto"))
        return false;
    return x == y || x.startsWith(y) || y.startsWith(x);
}

QJsonObject WireSegment::toJson() const
{
    QJsonObject o;
    // Absent members are left out of the object rather than written as null.
    if (speaker)
        o.insert(QStringLiteral("speaker"), *speaker);
    if (sourceText)
        o.insert(QStringLiteral("sourceText"), *sourceText);
    if (translatedText)
        o.insert(QStringLiteral("translatedText"), *translatedText);
    if (language)
        o.insert(QStringLiteral("language"), *language);
    if (ts)
        o.insert(QStringLiteral("ts"), qint64(*ts));
    return o;
}

QJsonObject UploadBody::toJson() const
{
    QJsonObject o;
    if (title)
        o.insert(QStringLiteral("title"), *title);
    // startedAt and targetLang are always written; every other member only when present.
    o.insert(QStringLiteral("startedAt"), formatInternetDateWithMilliseconds(startedAt));
    if (endedAt)
        o.insert(QStringLiteral("endedAt"), formatInternetDateWithMilliseconds(*endedAt));
    if (durationSeconds)
        o.insert(QStringLiteral("durationSeconds"), *durationSeconds);
    if (sourceLang)
        o.insert(QStringLiteral("sourceLang"), *sourceLang);
    o.insert(QStringLiteral("targetLang"), targetLang);
    if (transcript)
        o.insert(QStringLiteral("transcript"), *transcript);
    if (translatedTranscript)
        o.insert(QStringLiteral("translatedTranscript"), *translatedTranscript);
    if (segments) {
        QJsonArray array;
        for (const WireSegment &s : *segments)
            array.append(s.toJson());
        o.insert(QStringLiteral("segments"), array);
    }
    return o;
}

UploadBody makeUploadBody(const MeetingSnapshot &snapshot)
{
    // A speaker's name is its trimmed custom label when non-empty, else the fixed name of its
    // role, else its default label. A speaker id listed twice keeps the name of its last entry.
    QHash<QString, QString> names;
    for (const ParticipantSnapshot &p : snapshot.participants) {
        const QString custom = p.customLabel ? Graphemes::trimHorizontal(*p.customLabel) : QString();
        if (!custom.isEmpty())
            names.insert(p.speakerId, custom);
        else
            names.insert(p.speakerId, roleName(p.role).value_or(p.defaultLabel));
    }

    QList<WireSegment> segments;
    QStringList originals, translations;
    for (const SegmentSnapshot &s : snapshot.segments) {
        WireSegment w;
        // A segment whose speaker has no participant entry is sent under the raw speaker id.
        w.speaker = names.value(s.speakerId, s.speakerId);
        // Empty original texts and empty or missing translations are left out of both the segment
        // and the joined transcripts, so the two transcripts need not have the same number of
        // lines.
        if (!s.originalText.isEmpty()) {
            w.sourceText = s.originalText;
            originals.append(s.originalText);
        }
        if (s.translatedText && !s.translatedText->isEmpty()) {
            w.translatedText = *s.translatedText;
            translations.append(*s.translatedText);
        }
        const QString language = Graphemes::trimHorizontal(s.detectedLanguage).toLower();
        if (!language.isEmpty() && language != QLatin1String("auto"))
            w.language = language;
        // ts is whole seconds, truncated: startMs 2500 gives 2 and 999 gives 0, while a start of 0
        // or less sends no ts at all.
        if (s.startMs >= 1)
            w.ts = s.startMs / 1000;
        segments.append(std::move(w));
    }

    UploadBody body;
    if (!snapshot.title.isEmpty())
        body.title = snapshot.title;
    body.startedAt = snapshot.startedAt;
    body.endedAt = snapshot.endedAt;
    // A non-finite duration has no JSON form; it is left out like a zero one.
    if (std::isfinite(snapshot.durationSeconds) && snapshot.durationSeconds > 0)
        body.durationSeconds = snapshot.durationSeconds;
    body.sourceLang = snapshot.primaryLanguage;
    body.targetLang = snapshot.targetLanguage;
    // Each transcript is the non-empty texts joined with newlines, and is omitted rather than sent
    // empty.
    if (!originals.isEmpty())
        body.transcript = originals.join(QLatin1Char('\n'));
    if (!translations.isEmpty())
        body.translatedTranscript = translations.join(QLatin1Char('\n'));
    if (!segments.isEmpty())
        body.segments = std::move(segments);
    return body;
}

void applyListItem(MeetingDocument &document, const ListItem &item)
{
    // The server id is always set. The title and source language are set only when non-empty and
    // the dates only when they parse, so blank or bad fields keep the document's current values;
    // the target language is not touched.
    document.setServerId(item.id);
    if (item.title && !item.title->isEmpty())
        document.setTitle(*item.title);
    if (const auto started = item.startedAt ? parseISO(*item.startedAt) : std::nullopt)
        document.setStartedAt(*started);
    if (const auto ended = item.endedAt ? parseISO(*item.endedAt) : std::nullopt)
        document.setEndedAt(*ended);
    if (const auto duration = usableDuration(item.durationSeconds))
        document.setDurationSeconds(*duration);
    if (item.sourceLang && !item.sourceLang->isEmpty())
        document.setPrimaryLanguage(*item.sourceLang);
}

MeetingDocument *documentFromList(const ListItem &item)
{
    // The target language comes from the item, or "en" when it is missing. Nothing here keeps the
    // pointer, so the caller is responsible for the new document.
    auto *document = new MeetingDocument(item.targetLang.value_or(QStringLiteral("en")));
    applyListItem(*document, item);
    return document;
}

void hydrate(MeetingDocument &document, const DetailResponse &detail)
{
    // Summary fields come first, the target language among them, because the segment loop below
    // compares each segment's language with the document's target language.
    if (detail.title && !detail.title->isEmpty())
        document.setTitle(*detail.title);
    if (const auto duration = usableDuration(detail.durationSeconds))
        document.setDurationSeconds(*duration);
    if (detail.sourceLang && !detail.sourceLang->isEmpty())
        document.setPrimaryLanguage(*detail.sourceLang);
    if (detail.targetLang && !detail.targetLang->isEmpty())
        document.setTargetLanguage(*detail.targetLang);
    if (const auto started = detail.startedAt ? parseISO(*detail.startedAt) : std::nullopt)
        document.setStartedAt(*started);
    if (const auto ended = detail.endedAt ? parseISO(*detail.endedAt) : std::nullopt)
        document.setEndedAt(*ended);

    // Participants and segments are cleared before rebuilding, so segments from an earlier hydrate
    // are not kept alongside the new ones.
    document.setParticipants({});
    document.setSegments({});

    const QList<WireSegment> wireSegments = detail.segments.value_or(QList<WireSegment>{});
    for (qsizetype i = 0; i < wireSegments.size(); ++i) {
        const WireSegment &w = wireSegments.at(i);
        // A segment without a speaker gets "spk_" plus its index, so the segment at index 2 with
        // no speaker gets the id "spk_2", distinct from every other index.
        const QString speakerId = w.speaker.value_or(QStringLiteral("spk_") + QString::number(i));
        Participant *participant = document.participant(speakerId);
        // The wire speaker becomes a custom label only if it is present, differs from the
        // participant's default label and is not a reserved letter.
        if (w.speaker && *w.speaker != participant->defaultLabel() && !isReservedLabel(*w.speaker))
            participant->setCustomLabel(*w.speaker);

        const QString text = w.sourceText.value_or(QString());
        QString language;
        // Language falls back in order: the segment's normalized language, then a guess from the
        // text's characters, then the detail's sourceLang exactly as sent, then "auto".
        if (const auto normalized = normalizeLang(w.language))
            language = *normalized;
        else if (const auto guessed = detectLanguageFromCharacters(text))
            language = *guessed;
        else if (detail.sourceLang)
            language = *detail.sourceLang;
        else
            language = QStringLiteral("auto");

        // A missing ts starts at 0; otherwise seconds become milliseconds with saturation, and the
        // same value is passed twice to the segment.
        const std::int64_t start = w.ts ? secondsToMilliseconds(*w.ts) : 0;
        auto *segment = new MeetingSegment(speakerId, language, text, start, start, true);
        segment->setTranslatedText(w.translatedText);
        // A segment with text but no translation, whose language matches the target, gets an empty
        // translation instead of none; for example, language "en-us" with target "en".
        if (!segment->translatedText() && !text.isEmpty() && isSameLanguage(language, document.targetLanguage()))
            segment->setTranslatedText(QString());
        document.appendSegment(segment);
    }
}

} // namespace MeetingHistoryEndpoint
