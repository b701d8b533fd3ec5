/*
 * Tests of the store that writes each meeting as a JSON file in a per-user folder and loads a
 * user's history back. The tests cover the written form and round trip, replacement of a meeting's
 * one file, a failed save kept pending until savePending, skipping entries that are not regular
 * files of bounded size, tolerant loading of a fixture folder, order among equal start times,
 * clamping of out-of-range dates, and the mapping of user ids to folder names. Each test uses its
 * own user id, so its folder holds only what the test put there. Log checks read only text written
 * after a recorded offset into the debug log.
 */
#include "Core/MeetingStore.h"
#include "Meetings/MeetingTestSupport.h"
#include "Models/MeetingDocument.h"
#include "Models/MeetingSegment.h"
#include "Models/Participant.h"
#include "Utilities/InternetDate.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>
#include <iterator>
#include <memory>

#include <sys/stat.h>

using namespace meeting_tests;

namespace {

// The fixture root comes from a compile-time macro; the store fixtures sit in its store subfolder.
QString fixtureFolder()
{
    return QString::fromUtf8(TALWEN_TEST_FIXTURES) + QStringLiteral("/store");
}

QDateTime utc(const char *text)
{
    // Every text given here ends in Z, so the parsed QDateTime is UTC and keeps its milliseconds.
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// Owns the documents that loadAll returns, so they are deleted when the test's scope ends,
// including early returns from a failed ASSERT. list keeps loadAll's order for the checks; owned
// only frees them.
struct Loaded {
    explicit Loaded(QList<MeetingDocument *> docs) : list(std::move(docs))
    {
        for (MeetingDocument *d : list)
            owned.emplace_back(d);
    }
    QList<MeetingDocument *> list;
    std::vector<std::unique_ptr<MeetingDocument>> owned;
};

// A meeting with every kind of member: a live turn, a pending one, a same-language one, a
// failed one, roles and palettes of each kind, dates with fractions of a second.
std::unique_ptr<MeetingDocument> fixtureMeeting()
{
    MeetingSnapshot s;
    // A fixed id, so the expected file name and the log line can be written out in full,
    // upper-case.
    s.id = QUuid::fromString(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f"));
    s.serverId = QStringLiteral("srv/42");
    // A quote, a slash and CJK text in one title, so escaping and UTF-8 go through the file and
    // back.
    s.title = QStringLiteral("Weekly \"sync\" / 周会");
    // Both dates carry milliseconds, which the file drops: .678 and .999 are truncated to whole
    // seconds, not rounded.
    s.startedAt = utc("2025-03-01T09:30:05.678Z");
    s.endedAt = utc("2025-03-01T10:01:00.999Z");
    // A fractional duration, written back exactly as 1854.25.
    s.durationSeconds = 1854.25;
    s.primaryLanguage = QStringLiteral("zh");
    s.targetLanguage = QStringLiteral("en");
    // Only the second participant has a custom label, so exactly one customLabel member should be
    // written.
    s.participants = {
        {QUuid::createUuid(), QStringLiteral("1"), QStringLiteral("A"), std::nullopt, QStringLiteral("me"), QStringLiteral("green")},
        {QUuid::createUuid(), QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("Dr. Lee"), QStringLiteral("custom"), QStringLiteral("rose")},
        {QUuid::createUuid(), QStringLiteral("3"), QStringLiteral("C"), std::nullopt, QStringLiteral("interpreter"), QStringLiteral("teal")},
    };
    // The second segment's translation is an empty string and the third's is absent. Empty is
    // written and absent is left out, so the file holds exactly two translatedText members: the
    // first segment's and the second's.
    s.segments = {
        {QUuid::createUuid(), QStringLiteral("1"), QStringLiteral("zh"), utc("2025-03-01T09:30:06.100Z"), 1000, 2500,
         QStringLiteral("大家好"), QStringLiteral("Hello everyone"), false},
        {QUuid::createUuid(), QStringLiteral("2"), QStringLiteral("en"), utc("2025-03-01T09:30:09.000Z"), 4000, 6000,
         QStringLiteral("Hi"), QString(), false},
        {QUuid::createUuid(), QStringLiteral("3"), QStringLiteral("auto"), utc("2025-03-01T09:30:12.500Z"), 0, 0,
         QStringLiteral("pending"), std::nullopt, false},
        {QUuid::createUuid(), QStringLiteral("1"), QStringLiteral("zh"), utc("2025-03-01T09:30:15.000Z"), 9000, 9800,
         QStringLiteral("失败"), std::nullopt, true},
    };
    auto doc = std::make_unique<MeetingDocument>(s);
    // Live state that must not reach the file.
    MeetingSegment *open = doc->segments().at(2);
    open->setIsFinal(false);
    open->setLivePartial(QStringLiteral(" still talking"));
    open->setTranslatedPrefixLength(3);
    open->setNeedsRetranslate(true);
    return doc;
}

TEST(MeetingStoreFiles, SaveThenLoadRoundTripsWithTheFileFormAndPlace)
{
    // A slash and a pipe: the slash becomes an underscore in the folder name and the pipe stays,
    // as the expected folder shows.
    const QString user = QStringLiteral("round/trip|user");
    auto doc = fixtureMeeting();
    // Records where the log ends, so only lines written by this save are searched.
    const qsizetype logBefore = debugLogText().size();
    MeetingStore::save(*doc, user);

    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = dataHome + QStringLiteral("/talwen/meetings/round_trip|user");
    EXPECT_EQ(MeetingStore::userFolder(user), folder);
    const QString file = folder + QStringLiteral("/6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F.json");
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(jsonFilesIn(folder).size(), 1);
    // The log shows the user id's first 12 characters: "round/trip|user" becomes "round/trip|u".
    EXPECT_TRUE(debugLogSince(logBefore).contains(
        QStringLiteral("MeetingStore: saved 6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F under round/trip|u (4 segments)")));

    // The file form: sorted members, one per line, upper-case ids, whole-second UTC dates,
    // absent members left out rather than null, no live fields.
    const QString text = QString::fromUtf8(readFile(file));
    // Top-level members in sorted order. Each is looked for at the start of a line indented by
    // four spaces, which matches only the outer object's members.
    const QStringList order{QStringLiteral("\"durationSeconds\""), QStringLiteral("\"endedAt\""), QStringLiteral("\"id\""),
                            QStringLiteral("\"participants\""),    QStringLiteral("\"primaryLanguage\""),
                            QStringLiteral("\"segments\""),        QStringLiteral("\"serverId\""),
                            QStringLiteral("\"startedAt\""),       QStringLiteral("\"targetLanguage\""),
                            QStringLiteral("\"title\"")};
    // Starting at -1 also makes a missing member fail, since indexOf then returns -1, which is not
    // greater than -1.
    qsizetype last = -1;
    for (const QString &member : order) {
        const qsizetype at = text.indexOf(QStringLiteral("\n    ") + member + QLatin1Char(':'));
        EXPECT_GT(at, last) << member.toStdString();
        last = at;
    }
    // 09:30:05.678 is written as 09:30:05, and the segment's 09:30:12.500 as 09:30:12.
    EXPECT_TRUE(text.contains(QStringLiteral("\"startedAt\": \"2025-03-01T09:30:05Z\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"endedAt\": \"2025-03-01T10:01:00Z\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"createdAt\": \"2025-03-01T09:30:12Z\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"id\": \"6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"durationSeconds\": 1854.25")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"role\": \"interpreter\"")));
    // No member is written as null; absent optionals are left out.
    EXPECT_FALSE(text.contains(QStringLiteral("null")));
    EXPECT_FALSE(text.contains(QStringLiteral("livePartial")));
    EXPECT_FALSE(text.contains(QStringLiteral("still talking")));
    EXPECT_FALSE(text.contains(QStringLiteral("isFinal")));
    EXPECT_EQ(text.count(QStringLiteral("\"customLabel\"")), 1);
    EXPECT_EQ(text.count(QStringLiteral("\"translatedText\"")), 2);
    // Matches the start of a lower-case UUID, so any id written in lower case anywhere fails this.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}"))), 0);

    Loaded loaded(MeetingStore::loadAll(user));
    ASSERT_EQ(loaded.list.size(), 1);
    const MeetingDocument &back = *loaded.list.front();
    // Built from the same document, with its dates cut to whole seconds as the file stores them,
    // so the snapshots must then match member for member.
    MeetingSnapshot expected = doc->toSnapshot();
    auto wholeSeconds = [](const QDateTime &t) { return QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch(), Qt::UTC); };
    expected.startedAt = wholeSeconds(expected.startedAt);
    expected.endedAt = wholeSeconds(*expected.endedAt);
    for (SegmentSnapshot &seg : expected.segments)
        seg.createdAt = wholeSeconds(seg.createdAt);
    EXPECT_EQ(back.toSnapshot(), expected);

    ASSERT_EQ(back.segments().size(), 4);
    // Loaded segments come back final with every live field reset, even the one saved
    // mid-utterance.
    for (const MeetingSegment *seg : back.segments()) {
        EXPECT_TRUE(seg->isFinal());
        EXPECT_TRUE(seg->livePartial().isEmpty());
        EXPECT_EQ(seg->translatedPrefixLength(), 0);
        EXPECT_FALSE(seg->needsRetranslate());
        EXPECT_FALSE(seg->translateTask());
    }
    // An empty translation and an absent one stay distinct after loading.
    EXPECT_EQ(back.segments().at(1)->translatedText(), QString());   // same language
    EXPECT_FALSE(back.segments().at(2)->translatedText().has_value()); // pending
    EXPECT_EQ(back.participants().at(0)->role(), ParticipantRole::me);
    EXPECT_EQ(back.participants().at(1)->palette(), BubblePalette::rose);
    EXPECT_EQ(back.participants().at(1)->displayLabel(), QStringLiteral("Dr. Lee"));
}

TEST(MeetingStoreFiles, SavingAgainReplacesTheOneFile)
{
    const QString user = QStringLiteral("save-twice");
    MeetingDocument doc(QStringLiteral("en"));
    doc.setTitle(QStringLiteral("first"));
    MeetingStore::save(doc, user);
    doc.setTitle(QStringLiteral("second"));
    MeetingStore::save(doc, user);

    // Hidden files are listed too, so a leftover temporary or backup file from the replacement
    // would show.
    const QStringList files = QDir(MeetingStore::userFolder(user)).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files, QStringList{uuidText(doc.id()) + QStringLiteral(".json")});
    Loaded loaded(MeetingStore::loadAll(user));
    ASSERT_EQ(loaded.list.size(), 1);
    EXPECT_EQ(loaded.list.front()->title(), QStringLiteral("second"));
}

TEST(MeetingStoreFiles, AFailedSaveLogsChangesNothingAndIsSavedOnceTheWayIsClear)
{
    // The meeting's file name is taken by a folder: the write cannot replace it.
    const QString user = QStringLiteral("blocked-save");
    MeetingDocument doc(QStringLiteral("en"));
    doc.setTitle(QStringLiteral("kept in memory"));
    const QString target = MeetingStore::userFolder(user) + QLatin1Char('/') + uuidText(doc.id()) + QStringLiteral(".json");
    // A non-empty folder stands at the meeting's file path, so the write cannot replace it.
    ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/inside")));

    const qsizetype logBefore = debugLogText().size();
    MeetingStore::save(doc, user);
    const QString log = debugLogSince(logBefore);

    // "blocked-save" is exactly 12 characters, so the logged id is the whole id.
    EXPECT_TRUE(log.contains(QStringLiteral("MeetingStore: failed to save %1 for blocked-save: ").arg(uuidText(doc.id()))));
    EXPECT_FALSE(log.contains(QStringLiteral("MeetingStore: saved")));
    // The blocking folder and its contents are left as they were.
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/inside")).isDir());
    EXPECT_EQ(doc.title(), QStringLiteral("kept in memory"));
    // No file of any kind, hidden ones included, was left behind by the failed attempt.
    EXPECT_EQ(QDir(MeetingStore::userFolder(user)).entryList(QDir::Files | QDir::Hidden), QStringList{});

    // Kept: once the way is clear, it is saved.
    ASSERT_TRUE(QDir(target).removeRecursively());
    // savePending writes what was kept and returns how many meetings are still pending, 0 here.
    EXPECT_EQ(MeetingStore::savePending(), 0);
    EXPECT_TRUE(QFileInfo(target).isFile());
}

// Whatever else stands in the folder under a meeting's name is neither opened blindly (a FIFO
// would block the start, a link to a device such as /dev/zero would read without end) nor
// touched: one log line, and the meetings beside it load.
TEST(MeetingStoreFiles, OnlyRegularFilesOfSaneSizeAreReadAndTheRestIsLeftAlone)
{
    // Each case gives a file name, the reason the skip line must state, and how to make the entry.
    const struct {
        const char *name;
        const char *why;
        std::function<void(const QString &path)> make;
    } cases[] = {
        {"fifo.json", "no regular file of at most 256 MiB",
         [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        // A device that reads without end, as /dev/zero does.
        {"random.json", "no regular file of at most 256 MiB",
         [](const QString &path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/urandom"), path)); }},
        {"null.json", "no regular file of at most 256 MiB",
         [](const QString &path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path)); }},
        {"folder.json", "no regular file of at most 256 MiB", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); }},
        {"huge.json", "no regular file of at most 256 MiB",
         [](const QString &path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(MeetingStore::maxFileBytes + 1)); // sparse: no real space taken
         }},
        {"dangling.json", "gone, or a link to nothing",
         [](const QString &path) { ASSERT_TRUE(QFile::link(path + QStringLiteral(".nowhere"), path)); }},
    };
    const QString user = QStringLiteral("odd-entries");
    const QString folder = MeetingStore::userFolder(user);
    // A valid meeting is saved first, so the folder exists and a good file sits beside the odd
    // entries.
    MeetingDocument good(QStringLiteral("en"));
    good.setTitle(QStringLiteral("good"));
    MeetingStore::save(good, user);
    for (const auto &c : cases)
        c.make(folder + QLatin1Char('/') + QString::fromLatin1(c.name));
    // Lists system entries such as the FIFO and the broken link too, to show later that nothing
    // was removed or added.
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);

    const qsizetype logBefore = debugLogText().size();
    Loaded loaded(MeetingStore::loadAll(user));
    const QString log = debugLogSince(logBefore);

    ASSERT_EQ(loaded.list.size(), 1);
    EXPECT_EQ(loaded.list.front()->title(), QStringLiteral("good"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One whole line per entry, trailing newline included, so a doubled or merged line fails
        // the count.
        const QString line = QStringLiteral("MeetingStore: skipping %1 for odd-entries: %2, left as it is\n")
                                 .arg(QString::fromLatin1(c.name), QString::fromLatin1(c.why));
        EXPECT_EQ(log.count(line), 1);
    }
    // No skip lines beyond the six expected, so the good file was not skipped.
    EXPECT_EQ(log.count(QStringLiteral("MeetingStore: skipping")), qsizetype(std::size(cases)));
    const QFileInfo fifo(folder + QStringLiteral("/fifo.json"));
    EXPECT_TRUE(fifo.exists() && !fifo.isFile() && !fifo.isDir());
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/random.json")).symLinkTarget(), QStringLiteral("/dev/urandom"));
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/null.json")).symLinkTarget(), QStringLiteral("/dev/null"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/folder.json")).isDir());
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/huge.json")).size(), MeetingStore::maxFileBytes + 1);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/dangling.json")).isSymLink());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

TEST(MeetingStoreFiles, AFixtureFolderLoadsTheGoodFilesNewestFirstAndSkipsTheRest)
{
    // Longer than 12 characters: the log shows only its first 12, "fixture-user".
    const QString user = QStringLiteral("fixture-user-with-a-long-id");
    const QString folder = MeetingStore::userFolder(user);
    QDir().mkpath(folder);
    QHash<QString, QByteArray> originals;
    for (const QFileInfo &info : QDir(fixtureFolder()).entryInfoList(QDir::Files)) {
        // QFile::copy fails silently here, so the size check below guards against a missing or
        // emptied fixture folder.
        QFile::copy(info.absoluteFilePath(), folder + QLatin1Char('/') + info.fileName());
        originals.insert(info.fileName(), readFile(info.absoluteFilePath()));
    }
    ASSERT_GE(originals.size(), 10);

    const qsizetype logBefore = debugLogText().size();
    Loaded loaded(MeetingStore::loadAll(user));
    const QString log = debugLogSince(logBefore);

    QStringList titles;
    for (const MeetingDocument *d : loaded.list)
        titles << d->title();
    // Only three fixtures are valid; they come back newest first.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Newest"), QStringLiteral("Middle"), QStringLiteral("Oldest")}));

    // Each file breaks one rule, such as a missing member, a wrong type, a fractional or oversized
    // millisecond value, a bad id, a date without a zone, or text that is not JSON. Each must cost
    // only that file.
    const QStringList unreadable{QStringLiteral("no-segments.json"),    QStringLiteral("startms-string.json"),
                                 QStringLiteral("fractional-startms.json"), QStringLiteral("huge-endms.json"),
                                 QStringLiteral("bad-uuid.json"),       QStringLiteral("local-time-date.json"),
                                 QStringLiteral("truncated.json"),      QStringLiteral("garbage.json")};
    for (const QString &name : unreadable) {
        EXPECT_TRUE(log.contains(QStringLiteral("MeetingStore: skipping unreadable %1 for fixture-user\n").arg(name)))
            << name.toStdString();
    }
    EXPECT_EQ(log.count(QStringLiteral("skipping unreadable")), unreadable.size());
    // Names not ending in lower-case ".json" are neither read nor logged.
    EXPECT_FALSE(log.contains(QStringLiteral("UPPER.JSON")));
    EXPECT_FALSE(log.contains(QStringLiteral("notes.txt")));

    // Unknown members are ignored, unknown role and palette strings fall back, null is absent.
    const MeetingDocument *middle = loaded.list.at(1);
    // The fixture's id has an upper-case final hex digit; parsing accepts it.
    EXPECT_EQ(middle->id(), QUuid::fromString(QStringLiteral("33333333-3333-3333-3333-33333333333A")));
    EXPECT_FALSE(middle->serverId().has_value());
    EXPECT_FALSE(middle->endedAt().has_value());
    ASSERT_EQ(middle->participants().size(), 1);
    // An unknown role and palette fall back to unassigned and green rather than rejecting the
    // file.
    EXPECT_EQ(middle->participants().front()->role(), ParticipantRole::unassigned);
    EXPECT_EQ(middle->participants().front()->palette(), BubblePalette::green);
    EXPECT_FALSE(middle->participants().front()->customLabel().has_value());
    ASSERT_EQ(middle->segments().size(), 1);
    EXPECT_TRUE(middle->segments().front()->translationFailed());

    // Every file is still there, byte for byte.
    for (auto it = originals.cbegin(); it != originals.cend(); ++it)
        EXPECT_EQ(readFile(folder + QLatin1Char('/') + it.key()), it.value()) << it.key().toStdString();
}

TEST(MeetingStoreFiles, MeetingsOfTheSameSecondKeepTheListingOrder)
{
    const QString user = QStringLiteral("same-second");
    // All six meetings share one start second, so sorting by start time alone cannot order them.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1740000000, Qt::UTC);
    QList<QUuid> ids;
    for (int i = 0; i < 6; ++i) {
        MeetingDocument doc(QStringLiteral("en"));
        doc.setStartedAt(start);
        MeetingStore::save(doc, user);
        ids << doc.id();
    }
    QList<QUuid> listed;
    // The expected order is a directory listing with the same filters; ties must keep that order.
    QDirIterator it(MeetingStore::userFolder(user), QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        listed << QUuid::fromString(it.fileInfo().completeBaseName());
    }
    Loaded loaded(MeetingStore::loadAll(user));
    QList<QUuid> loadedIds;
    for (const MeetingDocument *d : loaded.list)
        loadedIds << d->id();
    EXPECT_EQ(loadedIds, listed);
}

// Dates from the cloud list carry a zone offset and may land outside the four-digit years in UTC.
TEST(MeetingStoreFiles, DatesBeyondTheFourDigitYearsAreSavedWithinThemAndLoadBack)
{
    const struct {
        const char *cloudText;
        const char *savedAs;
    } cases[] = {
        {"9999-12-31T23:30:00-05:00", "9999-12-31T23:59:59Z"},
        {"0001-01-01T00:30:00+01:00", "0001-01-01T00:00:00Z"},
        {"9999-12-31T18:00:00-05:00", "9999-12-31T23:00:00Z"}, // within: unchanged
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cloudText);
        const std::optional<QDateTime> fromCloud = parseInternetDate(QString::fromLatin1(c.cloudText));
        ASSERT_TRUE(fromCloud);
        // The case's index in the array gives each case its own user, so each loadAll sees one
        // file.
        const QString user = QStringLiteral("far-dates-") + QString::number(&c - cases);
        MeetingSnapshot s;
        s.id = QUuid::createUuid();
        s.title = QStringLiteral("far");
        s.startedAt = *fromCloud;
        s.endedAt = *fromCloud;
        s.primaryLanguage = QStringLiteral("en");
        s.targetLanguage = QStringLiteral("zh");
        s.participants = {{QUuid::createUuid(), QStringLiteral("1"), QStringLiteral("A"), std::nullopt,
                           QStringLiteral("me"), QStringLiteral("green")}};
        s.segments = {{QUuid::createUuid(), QStringLiteral("1"), QStringLiteral("en"), *fromCloud, 0, 1000,
                       QStringLiteral("hello"), std::nullopt, false}};
        // The document is a temporary; the store is expected to write it during the call.
        MeetingStore::save(MeetingDocument(s), user);

        Loaded loaded(MeetingStore::loadAll(user));
        ASSERT_EQ(loaded.list.size(), 1);
        const QDateTime expected = *parseInternetDate(QString::fromLatin1(c.savedAs));
        EXPECT_EQ(loaded.list.front()->startedAt(), expected);
        EXPECT_EQ(loaded.list.front()->endedAt(), expected);
        ASSERT_EQ(loaded.list.front()->segments().size(), 1);
        // Segment creation dates are clamped in the same way as the meeting's own dates.
        EXPECT_EQ(loaded.list.front()->segments().front()->createdAt(), expected);
    }
}

TEST(MeetingStoreFolders, UserIdsBecomeFolderNamesInsideTheRoot)
{
    struct Case {
        QString userId;
        QString folderName;
    };
    // Only the slash is replaced; dots, a leading dot and a blank stay unless the whole name is
    // "." or "..".
    const Case ordinary[] = {
        {QStringLiteral("user-123"), QStringLiteral("user-123")},
        {QStringLiteral("apple/000123.abc"), QStringLiteral("apple_000123.abc")},
        {QStringLiteral("/"), QStringLiteral("_")},
        {QStringLiteral("a/../b"), QStringLiteral("a_.._b")},
        {QStringLiteral("..."), QStringLiteral("...")},
        {QStringLiteral(".hidden"), QStringLiteral(".hidden")},
        {QStringLiteral(" "), QStringLiteral(" ")},
    };
    for (const Case &c : ordinary)
        EXPECT_EQ(MeetingStore::userFolderName(c.userId), c.folderName) << c.userId.toStdString();

    // Ids that would otherwise name the root, its parent, or end the path early.
    const QString root = QDir(MeetingStore::rootFolder()).canonicalPath();
    const QString nul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    QSet<QString> names;
    // The empty id, ".", ".." and an id with an embedded NUL each need a replacement name that
    // neither climbs out of the root nor ends the path early.
    for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral(".."), nul}) {
        const QString name = MeetingStore::userFolderName(id);
        names.insert(name);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_NE(name, QStringLiteral("."));
        EXPECT_NE(name, QStringLiteral(".."));
        EXPECT_FALSE(name.contains(QChar(u'\0')));
        EXPECT_FALSE(name.contains(QLatin1Char('/')));

        MeetingDocument doc(QStringLiteral("en"));
        MeetingStore::save(doc, id);
        const QFileInfo file(MeetingStore::userFolder(id) + QLatin1Char('/') + uuidText(doc.id()) + QStringLiteral(".json"));
        ASSERT_TRUE(file.exists());
        // The meeting's folder resolves to a direct child of the root named as userFolderName
        // says.
        EXPECT_EQ(QFileInfo(file.absolutePath()).canonicalFilePath(), root + QLatin1Char('/') + name);
        Loaded loaded(MeetingStore::loadAll(id));
        EXPECT_EQ(loaded.list.size(), 1);
    }
    // Four distinct names, so no two of these ids share a folder.
    EXPECT_EQ(names.size(), 4);
    // Nothing was written into the root itself or its parent.
    EXPECT_TRUE(jsonFilesIn(root).isEmpty());
    EXPECT_TRUE(jsonFilesIn(QFileInfo(root).absolutePath()).isEmpty());
}

TEST(MeetingStoreFolders, AUserWithoutAFolderGetsAnEmptyListAndTheFolder)
{
    const QString user = QStringLiteral("brand-new-user");
    ASSERT_FALSE(QFileInfo::exists(MeetingStore::userFolder(user)));
    Loaded loaded(MeetingStore::loadAll(user));
    EXPECT_TRUE(loaded.list.isEmpty());
    // Loading for an unknown user creates the user's folder, even though the list is empty.
    EXPECT_TRUE(QFileInfo(MeetingStore::userFolder(user)).isDir());
}

} // namespace
