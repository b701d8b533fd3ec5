/*
 * Tests the meeting-history cloud layer. It covers building the upload body from a meeting
 * snapshot, turning list items and detail answers into MeetingDocument objects, reading ISO dates
 * and language codes, strict decoding of server JSON, and the errors the request functions throw.
 * The snapshot and wire helpers build inputs whose edge cases (blank labels, repeated speaker ids,
 * negative or huge times, "auto" and padded language codes) each map to one expected output field.
 * The request test runs against a fake backend and a signed-in session, and counts what the fake
 * received to show which failures happen before sending.
 */
#include "Models/MeetingDocument.h"
#include "Models/MeetingSegment.h"
#include "Models/Participant.h"
#include "Network/AuthError.h"
#include "Models/DecodingError.h"
#include "Network/MeetingHistoryEndpoint.h"
#include "Network/URLError.h"
#include "fakes/FakeMeetingsApi.h"
#include "fakes/FakeProductBackend.h"
#include "support/RunSync.h"
#include "support/SignedInSession.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <limits>
#include <memory>

namespace MHE = MeetingHistoryEndpoint;

namespace {

QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// Each call gets a fresh random id and the same colour, so only speaker id, letter, custom label
// and role differ between entries.
ParticipantSnapshot participant(const char *speaker, const char *letter, std::optional<QString> custom, const char *role)
{
    return {QUuid::createUuid(), QString::fromUtf8(speaker), QString::fromUtf8(letter), std::move(custom),
            QString::fromUtf8(role), QStringLiteral("green")};
}

// Every segment shares one creation instant, lasts exactly 500 ms and is not final; none of these
// values appear in the expected upload body.
SegmentSnapshot segment(const char *speaker, const char *language, std::int64_t startMs, const char *text,
                        std::optional<QString> translation)
{
    return {QUuid::createUuid(), QString::fromUtf8(speaker), QString::fromUtf8(language), utc("2025-03-01T09:30:06Z"),
            startMs, startMs + 500, QString::fromUtf8(text), std::move(translation), false};
}

MeetingSnapshot uploadFixture()
{
    MeetingSnapshot s;
    s.id = QUuid::createUuid();
    s.title = QStringLiteral("Design review");
    s.startedAt = utc("2025-03-01T09:30:05.123Z");
    s.endedAt = utc("2025-03-01T10:00:00Z");
    // A fractional duration is sent unchanged as a number, unlike a negative one, which the second
    // upload test shows is dropped.
    s.durationSeconds = 1794.5;
    s.primaryLanguage = QStringLiteral(" ZH "); // sent as stored
    s.targetLanguage = QStringLiteral("en");
    s.participants = {
        participant("1", "A", std::nullopt, "me"),
        participant("2", "B", QStringLiteral("  Dr. Lee\t"), "other"),
        participant("3", "C", QStringLiteral("   "), "unassigned"),
        participant("4", "D", std::nullopt, "interpreter"),
        participant("5", "E", std::nullopt, "other"),
        participant("6", "F", std::nullopt, "custom"),
        participant("5", "G", std::nullopt, "unassigned"), // a later entry for the same id wins
    };
    // Each entry targets one rule of the body. " EN " normalises to "en", and "auto" or blank
    // languages are left out. An empty source text drops out of both sourceText and the joined
    // transcript. startMs 999 floors to ts 0, while 0 and -5 give no ts at all. "ghost" has no
    // participant, so its id becomes the name.
    s.segments = {
        segment("1", "zh", 0, "大家好", QStringLiteral("Hello all")),
        segment("2", " EN ", 999, "Hi", QString()),
        segment("3", "auto", 61500, "", std::nullopt),
        segment("4", "  ", 1, "译文", std::nullopt),
        segment("5", "ja", 120000, "はい", QStringLiteral("Yes")),
        segment("6", "ko", -5, "네", std::nullopt),
        segment("ghost", "en", 3000, "who?", QStringLiteral("")),
    };
    return s;
}

TEST(MeetingUploadBody, MatchesTheMeetingFieldByField)
{
    const QJsonObject body = MHE::makeUploadBody(uploadFixture()).toJson();

    // QJsonObject keeps its keys sorted, so this list is alphabetical; the meeting id is not among
    // the keys.
    EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("durationSeconds"), QStringLiteral("endedAt"),
                                        QStringLiteral("segments"), QStringLiteral("sourceLang"),
                                        QStringLiteral("startedAt"), QStringLiteral("targetLang"),
                                        QStringLiteral("title"), QStringLiteral("transcript"),
                                        QStringLiteral("translatedTranscript")}));
    EXPECT_EQ(body.value(QStringLiteral("title")).toString(), QStringLiteral("Design review"));
    EXPECT_EQ(body.value(QStringLiteral("startedAt")).toString(), QStringLiteral("2025-03-01T09:30:05.123Z"));
    // endedAt had no milliseconds yet is written with .000, so both dates in the body share one
    // millisecond form.
    EXPECT_EQ(body.value(QStringLiteral("endedAt")).toString(), QStringLiteral("2025-03-01T10:00:00.000Z"));
    EXPECT_EQ(body.value(QStringLiteral("durationSeconds")).toDouble(), 1794.5);
    EXPECT_EQ(body.value(QStringLiteral("sourceLang")).toString(), QStringLiteral(" ZH "));
    EXPECT_EQ(body.value(QStringLiteral("targetLang")).toString(), QStringLiteral("en"));
    // Only non-empty source texts are joined with newlines, so the empty third turn leaves no
    // blank line. Likewise only non-empty translations form the translated transcript, which is
    // why two lines remain.
    EXPECT_EQ(body.value(QStringLiteral("transcript")).toString(),
              QStringLiteral("大家好\nHi\n译文\nはい\n네\nwho?"));
    EXPECT_EQ(body.value(QStringLiteral("translatedTranscript")).toString(), QStringLiteral("Hello all\nYes"));

    auto seg = [](const char *json) { return QJsonDocument::fromJson(json).object(); };
    // Names follow the role. "me" and "interpreter" get the fixed names shown, and a custom label
    // is trimmed ("  Dr. Lee\t" becomes "Dr. Lee"). A blank custom label and the "custom" role
    // fall back to the letter, and for id 5 the later entry's G replaces E.
    const QJsonArray expected{
        seg(R"({"speaker":"我","sourceText":"大家好","translatedText":"Hello all","language":"zh"})"),
        seg(R"({"speaker":"Dr. Lee","sourceText":"Hi","language":"en","ts":0})"),
        seg(R"({"speaker":"C","ts":61})"),
        seg(R"({"speaker":"翻译","sourceText":"译文","ts":0})"),
        seg(R"({"speaker":"G","sourceText":"はい","translatedText":"Yes","language":"ja","ts":120})"),
        seg(R"({"speaker":"F","sourceText":"네","language":"ko"})"),
        seg(R"({"speaker":"ghost","sourceText":"who?","language":"en","ts":3})"),
    };
    const QJsonArray segments = body.value(QStringLiteral("segments")).toArray();
    ASSERT_EQ(segments.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(segments.at(i).toObject(), expected.at(i).toObject()) << "segment " << i;
}

// An otherwise empty snapshot yields only startedAt and targetLang; a missing title, end,
// duration, source language or segment list each leaves its key out.
TEST(MeetingUploadBody, LeavesOutWhatTheMeetingDoesNotHave)
{
    MeetingSnapshot s;
    s.id = QUuid::createUuid();
    s.startedAt = utc("2025-03-01T09:30:05Z");
    s.targetLanguage = QStringLiteral("zh");
    EXPECT_EQ(MHE::makeUploadBody(s).toJson(),
              QJsonDocument::fromJson(R"({"startedAt":"2025-03-01T09:30:05.000Z","targetLang":"zh"})").object());

    // One absent and one empty translation: neither counts, so no translatedTranscript key
    // appears. A negative duration is dropped rather than sent.
    s.segments = {segment("1", "en", 0, "Hello", std::nullopt), segment("1", "en", 0, "Again", QString())};
    s.durationSeconds = -3;
    const QJsonObject body = MHE::makeUploadBody(s).toJson();
    EXPECT_FALSE(body.contains(QStringLiteral("translatedTranscript")));
    EXPECT_FALSE(body.contains(QStringLiteral("durationSeconds")));
    EXPECT_FALSE(body.contains(QStringLiteral("title")));
    EXPECT_EQ(body.value(QStringLiteral("transcript")).toString(), QStringLiteral("Hello\nAgain"));
}

TEST(MeetingFromCloudList, TakesWhatTheItemHasAndKeepsTheRest)
{
    MHE::ListItem item;
    item.id = QStringLiteral("srv-1");
    item.title = QString();
    // An unparseable start leaves the document's creation time in place, checked below against a
    // time taken just before the call.
    item.startedAt = QStringLiteral("yesterday");
    // The +08:00 offset is converted, so 10:00 local becomes 02:00 UTC.
    item.endedAt = QStringLiteral("2025-03-01T10:00:00+08:00");
    item.durationSeconds = 42.5;
    item.sourceLang = QStringLiteral("zh");
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    std::unique_ptr<MeetingDocument> doc(MHE::documentFromList(item));

    EXPECT_EQ(doc->serverId(), QStringLiteral("srv-1"));
    // targetLang was never set on the item, so the document falls back to "en". Below, an empty
    // string is taken as given and yields an empty target.
    EXPECT_EQ(doc->targetLanguage(), QStringLiteral("en"));
    EXPECT_EQ(doc->title(), MeetingDocument::titleFor(doc->startedAt())); // empty title: creation title stays
    EXPECT_GE(doc->startedAt(), before);                                   // unparseable: creation time stays
    EXPECT_EQ(doc->endedAt(), utc("2025-03-01T02:00:00Z"));
    EXPECT_EQ(doc->durationSeconds(), 42.5);
    EXPECT_EQ(doc->primaryLanguage(), QStringLiteral("zh"));
    EXPECT_TRUE(doc->segments().isEmpty());

    item.targetLang = QString();
    item.title = QStringLiteral("Named");
    item.sourceLang = QString();
    // A huge negative duration is not accepted, so the document keeps 0.
    item.durationSeconds = -1e308; // not a duration: ignored
    std::unique_ptr<MeetingDocument> other(MHE::documentFromList(item));
    EXPECT_EQ(other->targetLanguage(), QString());
    EXPECT_EQ(other->title(), QStringLiteral("Named"));
    EXPECT_FALSE(other->primaryLanguage().has_value());
    EXPECT_EQ(other->durationSeconds(), 0);
    // Each call makes a new document with its own local id, even for the same server item.
    EXPECT_NE(other->id(), doc->id());
}

TEST(MeetingCloudDates, ReadWithAndWithoutMillisecondsAndWithOffsets)
{
    struct Case {
        const char *text;
        std::optional<QDateTime> expected;
    };
    // Only strings with a T separator, a real calendar day and an explicit zone (Z or an offset)
    // parse. Fractions of one or three digits both read, so .5 with -01:30 becomes 11:00:05.500
    // UTC.
    const Case cases[] = {
        {"2025-03-01T09:30:05.123Z", utc("2025-03-01T09:30:05.123Z")},
        {"2025-03-01T09:30:05Z", utc("2025-03-01T09:30:05Z")},
        {"2025-03-01T09:30:05+08:00", utc("2025-03-01T01:30:05Z")},
        {"2025-03-01T09:30:05.5-01:30", utc("2025-03-01T11:00:05.500Z")},
        {"2025-03-01T09:30:05", std::nullopt},
        {"2025-02-30T09:30:05Z", std::nullopt},
        {"2025-03-01 09:30:05Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MHE::parseISO(QString::fromLatin1(c.text)), c.expected) << c.text;
}

// Parameters come in speaker, text, language, ts, translation order, but WireSegment's fields run
// speaker, text, translation, language, ts, so the braces reorder them; keep both in step when
// adding a field.
MHE::WireSegment wire(std::optional<QString> speaker, std::optional<QString> text, std::optional<QString> language,
                      std::optional<std::int64_t> ts = std::nullopt, std::optional<QString> translation = std::nullopt)
{
    return {std::move(speaker), std::move(text), std::move(translation), std::move(language), ts};
}

TEST(MeetingHydration, FillsFieldsAndRebuildsSpeakersAndTurns)
{
    MeetingDocument doc(QStringLiteral("en"));
    doc.setServerId(QStringLiteral("srv-9"));
    // A participant made before hydration for a speaker id no segment uses; the speaker list
    // checked below lacks it, so hydration rebuilds the participants from the segments.
    doc.participant(QStringLiteral("old"));
    const QUuid id = doc.id();

    MHE::DetailResponse d;
    d.id = QStringLiteral("srv-9");
    d.title = QStringLiteral("From the cloud");
    d.durationSeconds = 300;
    d.sourceLang = QStringLiteral("fr");
    // The target is stored exactly as sent, mixed case and region included.
    d.targetLang = QStringLiteral("EN-us");
    d.startedAt = QStringLiteral("2025-03-01T09:30:05.123Z");
    // An unparseable end leaves endedAt empty rather than failing the hydration.
    d.endedAt = QStringLiteral("garbage");
    // Speakers are collected in first-seen order. A missing speaker gets "spk_" plus the turn's
    // index (3 here), and letters A to F are handed out in that same order.
    d.segments = QList<MHE::WireSegment>{
        wire(QStringLiteral("我"), QStringLiteral("你好"), QStringLiteral(" ZH "), 5),
        wire(QStringLiteral("B"), QStringLiteral("Hello"), QStringLiteral("auto"), std::nullopt),
        wire(QStringLiteral("Alice"), QStringLiteral("中文中文"), QStringLiteral("auto"), 61),
        wire(std::nullopt, QStringLiteral("bonjour"), std::nullopt, 70),
        wire(QStringLiteral("A"), QString(), QStringLiteral("en"), 80),
        wire(QStringLiteral("我"), QStringLiteral("ok"), QStringLiteral("en"), 90, QStringLiteral("")),
        wire(QStringLiteral("Z"), QStringLiteral("x"), QStringLiteral("de"), std::numeric_limits<std::int64_t>::max()),
    };
    QSignalSpy segmentsChanged(&doc, &MeetingDocument::segmentsChanged);
    MHE::hydrate(doc, d);

    EXPECT_EQ(doc.id(), id);
    EXPECT_EQ(doc.serverId(), QStringLiteral("srv-9"));
    EXPECT_EQ(doc.title(), QStringLiteral("From the cloud"));
    EXPECT_EQ(doc.durationSeconds(), 300);
    EXPECT_EQ(doc.primaryLanguage(), QStringLiteral("fr"));
    EXPECT_EQ(doc.targetLanguage(), QStringLiteral("EN-us"));
    EXPECT_EQ(doc.startedAt(), utc("2025-03-01T09:30:05.123Z"));
    EXPECT_FALSE(doc.endedAt().has_value());
    EXPECT_GE(segmentsChanged.count(), 1);

    QStringList speakers, letters, customs;
    for (const Participant *p : doc.participants()) {
        speakers << p->speakerId();
        letters << p->defaultLabel();
        customs << p->customLabel().value_or(QStringLiteral("-"));
    }
    EXPECT_EQ(speakers, (QStringList{QStringLiteral("我"), QStringLiteral("B"), QStringLiteral("Alice"),
                                     QStringLiteral("spk_3"), QStringLiteral("A"), QStringLiteral("Z")}));
    EXPECT_EQ(letters, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                                    QStringLiteral("E"), QStringLiteral("F")}));
    // Reserved letters never become names; "Z" is not reserved.
    EXPECT_EQ(customs, (QStringList{QStringLiteral("我"), QStringLiteral("-"), QStringLiteral("Alice"),
                                    QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("Z")}));

    ASSERT_EQ(doc.segments().size(), 7);
    struct Row {
        QString language;
        std::int64_t startMs;
        std::optional<QString> translation;
    };
    // ts is in seconds and becomes startMs times 1000 (5 gives 5000, 61 gives 61000). A missing ts
    // gives 0, and " ZH " reads as "zh". The int64 maximum stays at the maximum instead of
    // overflowing when multiplied.
    const Row rows[] = {
        {QStringLiteral("zh"), 5000, std::nullopt},
        {QStringLiteral("fr"), 0, std::nullopt},  // "auto" and Latin text: the detail's source language
        {QStringLiteral("zh"), 61000, std::nullopt}, // "auto" and Han text: the guess
        {QStringLiteral("fr"), 70000, std::nullopt},
        {QStringLiteral("en"), 80000, std::nullopt}, // same language but no text: stays pending
        {QStringLiteral("en"), 90000, QString()},
        {QStringLiteral("de"), std::numeric_limits<std::int64_t>::max(), std::nullopt},
    };
    // endMs always equals startMs. Every turn comes back final, since WireSegment carries no such
    // flag.
    for (int i = 0; i < 7; ++i) {
        const MeetingSegment *s = doc.segments().at(i);
        EXPECT_EQ(s->detectedLanguage(), rows[i].language) << i;
        EXPECT_EQ(s->startMs(), rows[i].startMs) << i;
        EXPECT_EQ(s->endMs(), rows[i].startMs) << i;
        EXPECT_EQ(s->translatedText(), rows[i].translation) << i;
        EXPECT_TRUE(s->isFinal());
    }
    EXPECT_EQ(doc.segments().at(3)->speakerId(), QStringLiteral("spk_3"));
}

TEST(MeetingHydration, TargetLanguageMatchesMarkTurnsAsNeedingNoTranslation)
{
    // The detail sets no targetLang, so the document's "en" stays the target these turns are
    // compared with.
    MeetingDocument doc(QStringLiteral("en"));
    MHE::DetailResponse d;
    d.segments = QList<MHE::WireSegment>{
        wire(QStringLiteral("1"), QStringLiteral("Hello"), QStringLiteral("EN")),
        wire(QStringLiteral("1"), QStringLiteral("Hello"), QStringLiteral("en-GB")),
        wire(QStringLiteral("1"), QStringLiteral("Hallo"), QStringLiteral("de")),
        wire(QStringLiteral("1"), QStringLiteral("Hello"), std::nullopt),
        wire(QStringLiteral("1"), QStringLiteral("Hello"), QStringLiteral("en"), std::nullopt, QStringLiteral("Bonjour")),
    };
    MHE::hydrate(doc, d);
    ASSERT_EQ(doc.segments().size(), 5);
    // An empty but present translation marks a turn that needs none. "EN" and "en-GB" both match
    // "en" by primary code, ignoring case, while "de" stays absent, meaning still to be
    // translated.
    EXPECT_EQ(doc.segments().at(0)->translatedText(), QString());
    EXPECT_EQ(doc.segments().at(1)->translatedText(), QString());
    EXPECT_FALSE(doc.segments().at(2)->translatedText().has_value());
    EXPECT_EQ(doc.segments().at(3)->detectedLanguage(), QStringLiteral("auto")); // no source language anywhere
    EXPECT_FALSE(doc.segments().at(3)->translatedText().has_value());
    // A translation the server sent is kept even when the language already matches the target.
    EXPECT_EQ(doc.segments().at(4)->translatedText(), QStringLiteral("Bonjour"));
    // All five turns share speaker "1", so only one participant is made.
    EXPECT_EQ(doc.participants().size(), 1);
}

TEST(MeetingLanguages, NormaliseAndCompare)
{
    // Spaces and tabs are trimmed and the code is lowercased; "auto" in any case and a blank code
    // both come back as no language.
    EXPECT_EQ(MHE::normalizeLang(QStringLiteral(" \tZH-Hans ")), QStringLiteral("zh-hans"));
    EXPECT_FALSE(MHE::normalizeLang(QStringLiteral(" AUTO ")).has_value());
    EXPECT_FALSE(MHE::normalizeLang(QStringLiteral("  ")).has_value());
    // No-break and ideographic spaces are horizontal white space too; a line break is not.
    EXPECT_EQ(MHE::normalizeLang(QString::fromUtf8("\u00A0EN\u3000")), QStringLiteral("en"));
    EXPECT_EQ(MHE::normalizeLang(QStringLiteral("en\n")), QStringLiteral("en\n"));
    EXPECT_FALSE(MHE::normalizeLang(std::nullopt).has_value());
    // Only the primary subtag is compared, ignoring case. "auto" never matches, not even itself,
    // and an empty code matches nothing.
    EXPECT_TRUE(MHE::isSameLanguage(QStringLiteral("zh"), QStringLiteral("ZH-hans")));
    EXPECT_FALSE(MHE::isSameLanguage(QStringLiteral("auto"), QStringLiteral("auto")));
    EXPECT_FALSE(MHE::isSameLanguage(QString(), QStringLiteral("en")));
    EXPECT_FALSE(MHE::isSameLanguage(QStringLiteral("en"), QStringLiteral("es")));
}

} // namespace

namespace {

// The decoders take a QJsonValue, so the parsed object literal is wrapped in one.
QJsonValue json(const char *text)
{
    return QJsonValue(QJsonDocument::fromJson(text).object());
}

TEST(MeetingCloudAnswers, DecodeStrictlyButTakeNullAsAbsent)
{
    // The unknown key "extra" is ignored and a null title reads as absent, while required keys and
    // integer types are still enforced.
    const auto list = MHE::ListResponse::fromJson(
        json(R"({"items":[{"id":"s1","title":null,"durationSeconds":12.5,"segmentCount":3}],"total":1,"page":1,"limit":50,"extra":true})"));
    ASSERT_EQ(list.items.size(), 1);
    EXPECT_FALSE(list.items.front().title.has_value());
    EXPECT_EQ(list.items.front().durationSeconds, 12.5);

    const auto detail = MHE::DetailResponse::fromJson(json(R"({"id":"s1","segments":null})"));
    EXPECT_FALSE(detail.segments.has_value());
    // 9007199254740993 lies above 2^53, where doubles lose whole-number precision; the decoder
    // must return it exactly.
    const auto withTs = MHE::DetailResponse::fromJson(json(R"({"id":"s1","segments":[{"ts":9007199254740993}]})"));
    EXPECT_EQ(withTs.segments->front().ts, 9007199254740993LL);

    // Each line fails for one reason: a missing required key, a number sent as a string, an object
    // where an array belongs, or a fractional total.
    const char *broken[] = {
        R"({"items":[],"total":1,"page":1})",                                   // limit missing
        R"({"items":[{"title":"no id"}],"total":1,"page":1,"limit":50})",       // item id missing
        R"({"items":[{"id":"s","segmentCount":"3"}],"total":1,"page":1,"limit":50})",
        R"({"items":{},"total":1,"page":1,"limit":50})",
        R"({"items":[],"total":1.5,"page":1,"limit":50})",
    };
    for (const char *text : broken)
        EXPECT_THROW(MHE::ListResponse::fromJson(json(text)), DecodingError) << text;
    // ts must be a whole number within int64, so 1.5 and 1e30 both fail, as do a numeric speaker
    // and segments given as an object.
    const char *brokenDetails[] = {
        R"({"title":"no id"})",
        R"({"id":"s","segments":[{"ts":1.5}]})",
        R"({"id":"s","segments":[{"ts":1e30}]})",
        R"({"id":"s","segments":[{"speaker":7}]})",
        R"({"id":"s","segments":{}})",
    };
    for (const char *text : brokenDetails)
        EXPECT_THROW(MHE::DetailResponse::fromJson(json(text)), DecodingError) << text;
    // An answer without "ok" fails to decode, while "ok": false still decodes and yields the id.
    EXPECT_THROW(MHE::UploadResponse::fromJson(json(R"({"id":"s"})")), DecodingError);
    EXPECT_EQ(MHE::UploadResponse::fromJson(json(R"({"ok":false,"id":"s"})")).id, QStringLiteral("s"));
}

TEST(MeetingCloudAnswers, DetailPathsCarryTheIdAsOneSegment)
{
    // The id is percent-encoded so slashes, question marks and hashes stay inside one segment.
    // "..." is an ordinary name, but empty, "." and ".." would change the path and throw URLError.
    EXPECT_EQ(MHE::detailPath(QStringLiteral("abc-123")), QStringLiteral("api/meetings/abc-123"));
    EXPECT_EQ(MHE::detailPath(QStringLiteral("a/b?c#d")), QStringLiteral("api/meetings/a%2Fb%3Fc%23d"));
    EXPECT_EQ(MHE::detailPath(QStringLiteral("...")), QStringLiteral("api/meetings/..."));
    for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")})
        EXPECT_THROW(MHE::detailPath(id), URLError) << id.toStdString();
}

// The requests throw the bearer requests' own errors, unchanged, and an id that cannot be one
// path segment fails before anything is sent.
TEST(MeetingCloudRequests, FailWithTheStandardErrors)
{
    using testing_support::runSync;
    // The fake API and the signed-in session use the same access token.
    fakes::FakeProductBackend backend;
    fakes::FakeMeetingsApi api(backend, "access-1");
    testing_support::SignedInSession session(QStringLiteral("access-1"));
    api.details.insert(QStringLiteral("s-1"), QJsonObject{{QStringLiteral("id"), QStringLiteral("s-1")}});

    EXPECT_EQ(runSync(MHE::detail(session.get(), QStringLiteral("s-1"))).id, QStringLiteral("s-1"));
    for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        try {
            runSync(MHE::detail(session.get(), id));
            ADD_FAILURE() << "no failure for " << id.toStdString();
        } catch (const URLError &e) {
            EXPECT_EQ(e.code(), URLError::Code::badURL);
        }
    }
    // Only the valid id reached the fake: the three bad ids failed while their path was built.
    EXPECT_EQ(api.detailRequests().size(), 1);

    // A scripted 404 surfaces as AuthError of the httpError case carrying the status.
    api.listAnswer = fakes::ScriptedResponse::json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("not_found")}});
    try {
        runSync(MHE::list(session.get(), 1, 50));
        ADD_FAILURE() << "the list did not fail";
    } catch (const AuthError &e) {
        EXPECT_EQ(e.errorCase(), AuthError::Case::httpError);
        EXPECT_EQ(e.status(), 404);
    }
    // A 200 answer without an id is sent and answered, then fails in decoding.
    api.uploadAnswer = fakes::ScriptedResponse::json(200, QJsonObject{{QStringLiteral("ok"), true}});
    EXPECT_THROW(runSync(MHE::upload(session.get(), MHE::makeUploadBody(uploadFixture()))), DecodingError);

    // After sign-out the list fails with missingToken before sending, so the fake still counts
    // only the earlier 404 request.
    session.signOut();
    try {
        runSync(MHE::list(session.get(), 1, 50));
        ADD_FAILURE() << "a signed-out list did not fail";
    } catch (const AuthError &e) {
        EXPECT_EQ(e.errorCase(), AuthError::Case::missingToken);
    }
    EXPECT_EQ(api.listRequests().size(), 1);
}

} // namespace
