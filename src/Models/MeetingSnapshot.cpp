/*
 * Converts meeting snapshots to and from JSON. Writing builds one object per meeting with nested
 * participant and segment objects, leaving out optional members that are absent. Reading goes
 * through a Reader that notes any missing or mistyped member and is checked once per record, so
 * one bad member, participant or segment rejects the whole snapshot. Ids travel as hyphenated hex
 * text and times as internet-date strings.
 */
#include "Models/MeetingSnapshot.h"

#include "Utilities/InternetDate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

QString uuidText(const QUuid &id)
{
    // Upper-case, hyphenated, without braces, which matches the shape uuidFromText requires.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString &text)
{
    // QUuid also reads braced forms and silently gives the null id for junk: check the shape.
    static const QRegularExpression shape(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    // Only the bare 8-4-4-4-12 hex form passes; a braced id or junk text gives nothing instead of
    // the null id.
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

namespace {

// Readers of one member each. A required member that is missing or of another type fails the
// whole record; an optional one may be missing or null.
class Reader {
public:
    // Holds a reference, so the object must outlive the reader; each caller keeps a local object
    // for that.
    explicit Reader(const QJsonObject &object) : m_object(object) {}
    bool ok() const { return m_ok; }

    QString string(const char *name)
    {
        const QJsonValue v = m_object.value(QLatin1String(name));
        // Missing, null or any non-string value fails; an empty string passes.
        if (!v.isString())
            return fail<QString>();
        return v.toString();
    }
    std::optional<QString> optionalString(const char *name)
    {
        const QJsonValue v = m_object.value(QLatin1String(name));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isString())
            return fail<std::optional<QString>>();
        return v.toString();
    }
    QUuid uuid(const char *name)
    {
        // A missing id fails twice, in string and again in uuidFromText of the empty text; the
        // flag stays false either way.
        const auto id = uuidFromText(string(name));
        if (!id)
            return fail<QUuid>();
        return *id;
    }
    QDateTime date(const char *name)
    {
        const auto time = parseInternetDate(string(name));
        if (!time)
            return fail<QDateTime>();
        return *time;
    }
    std::optional<QDateTime> optionalDate(const char *name)
    {
        // Missing or null means no end time; a present string that is not an internet date fails
        // the record.
        const auto text = optionalString(name);
        if (!text)
            return std::nullopt;
        const auto time = parseInternetDate(*text);
        if (!time)
            return fail<std::optional<QDateTime>>();
        return time;
    }
    double number(const char *name)
    {
        const QJsonValue v = m_object.value(QLatin1String(name));
        if (!v.isDouble())
            return fail<double>();
        return v.toDouble();
    }
    // A whole number that fits 64 bits; fractions and out-of-range values are the wrong type.
    std::int64_t integer(const char *name)
    {
        const QJsonValue v = m_object.value(QLatin1String(name));
        if (!v.isDouble())
            return fail<std::int64_t>();
        const qint64 sentinel = std::numeric_limits<qint64>::min();
        const qint64 value = v.toInteger(sentinel);
        if (value == sentinel && v.toDouble() != -9223372036854775808.0)
            return fail<std::int64_t>();
        return value;
    }
    bool boolean(const char *name)
    {
        const QJsonValue v = m_object.value(QLatin1String(name));
        if (!v.isBool())
            return fail<bool>();
        return v.toBool();
    }
    QJsonArray array(const char *name)
    {
        const QJsonValue v = m_object.value(QLatin1String(name));
        if (!v.isArray())
            return fail<QJsonArray>();
        return v.toArray();
    }

private:
    template <typename T>
    T fail()
    {
        // Reading goes on after a failure with a default value; callers check ok() once, after the
        // last member.
        m_ok = false;
        return T{};
    }
    const QJsonObject &m_object;
    bool m_ok = true;
};

// A non-object entry, or any missing or mistyped member, gives nothing; members that are not read
// are ignored.
std::optional<ParticipantSnapshot> participantFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Reader r(object);
    ParticipantSnapshot p;
    p.id = r.uuid("id");
    p.speakerId = r.string("speakerId");
    p.defaultLabel = r.string("defaultLabel");
    p.customLabel = r.optionalString("customLabel");
    p.role = r.string("role");
    p.palette = r.string("palette");
    if (!r.ok())
        return std::nullopt;
    return p;
}

std::optional<SegmentSnapshot> segmentFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Reader r(object);
    SegmentSnapshot s;
    s.id = r.uuid("id");
    s.speakerId = r.string("speakerId");
    s.detectedLanguage = r.string("detectedLanguage");
    s.createdAt = r.date("createdAt");
    s.startMs = r.integer("startMs");
    s.endMs = r.integer("endMs");
    s.originalText = r.string("originalText");
    s.translatedText = r.optionalString("translatedText");
    s.translationFailed = r.boolean("translationFailed");
    if (!r.ok())
        return std::nullopt;
    return s;
}

} // namespace

QJsonObject MeetingSnapshot::toJson() const
{
    QJsonArray participantArray;
    for (const ParticipantSnapshot &p : participants) {
        QJsonObject o{
            {QStringLiteral("id"), uuidText(p.id)},
            {QStringLiteral("speakerId"), p.speakerId},
            {QStringLiteral("defaultLabel"), p.defaultLabel},
            {QStringLiteral("role"), p.role},
            {QStringLiteral("palette"), p.palette},
        };
        // Absent optional members are left out, not written as null; the reader accepts both
        // forms.
        if (p.customLabel)
            o.insert(QStringLiteral("customLabel"), *p.customLabel);
        participantArray.append(o);
    }
    QJsonArray segmentArray;
    for (const SegmentSnapshot &s : segments) {
        // startMs and endMs go out as integer JSON numbers and must come back whole through
        // Reader::integer.
        QJsonObject o{
            {QStringLiteral("id"), uuidText(s.id)},
            {QStringLiteral("speakerId"), s.speakerId},
            {QStringLiteral("detectedLanguage"), s.detectedLanguage},
            {QStringLiteral("createdAt"), formatInternetDate(s.createdAt)},
            {QStringLiteral("startMs"), qint64(s.startMs)},
            {QStringLiteral("endMs"), qint64(s.endMs)},
            {QStringLiteral("originalText"), s.originalText},
            {QStringLiteral("translationFailed"), s.translationFailed},
        };
        if (s.translatedText)
            o.insert(QStringLiteral("translatedText"), *s.translatedText);
        segmentArray.append(o);
    }
    QJsonObject o{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("startedAt"), formatInternetDate(startedAt)},
        {QStringLiteral("durationSeconds"), durationSeconds},
        {QStringLiteral("targetLanguage"), targetLanguage},
        {QStringLiteral("participants"), participantArray},
        {QStringLiteral("segments"), segmentArray},
    };
    if (serverId)
        o.insert(QStringLiteral("serverId"), *serverId);
    if (endedAt)
        o.insert(QStringLiteral("endedAt"), formatInternetDate(*endedAt));
    if (primaryLanguage)
        o.insert(QStringLiteral("primaryLanguage"), *primaryLanguage);
    return o;
}

QByteArray MeetingSnapshot::toFileData() const
{
    // QJsonObject keeps its members ordered by name, so the indented output is already sorted.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

std::optional<MeetingSnapshot> MeetingSnapshot::fromJson(const QJsonObject &object)
{
    Reader r(object);
    MeetingSnapshot m;
    m.id = r.uuid("id");
    m.serverId = r.optionalString("serverId");
    m.title = r.string("title");
    m.startedAt = r.date("startedAt");
    m.endedAt = r.optionalDate("endedAt");
    m.durationSeconds = r.number("durationSeconds");
    m.primaryLanguage = r.optionalString("primaryLanguage");
    m.targetLanguage = r.string("targetLanguage");
    // Both arrays are required; they are read before the check, so a missing one fails together
    // with the other top-level members.
    const QJsonArray participantArray = r.array("participants");
    const QJsonArray segmentArray = r.array("segments");
    if (!r.ok())
        return std::nullopt;
    // One unreadable participant or segment rejects the whole meeting rather than being skipped.
    for (const QJsonValue &v : participantArray) {
        auto p = participantFromJson(v);
        if (!p)
            return std::nullopt;
        m.participants.append(std::move(*p));
    }
    for (const QJsonValue &v : segmentArray) {
        auto s = segmentFromJson(v);
        if (!s)
            return std::nullopt;
        m.segments.append(std::move(*s));
    }
    return m;
}

std::optional<MeetingSnapshot> MeetingSnapshot::fromFileData(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Malformed JSON, or a valid document whose top level is not an object, gives nothing.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}
