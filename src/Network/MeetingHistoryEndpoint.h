#pragma once
#include "Models/MeetingSnapshot.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <optional>

class AccessTokenSource;
class MeetingDocument;

// The meeting area of the product backend: the cloud list, the upload body, documents built
// from list items and the filling of a document from a meeting's detail.
namespace MeetingHistoryEndpoint {

// One cloud meeting summary of the list.
struct ListItem {
    QString id;
    std::optional<QString> title;
    std::optional<QString> startedAt;
    std::optional<QString> endedAt;
    std::optional<double> durationSeconds;
    std::optional<QString> sourceLang;
    std::optional<QString> targetLang;
    std::optional<std::int64_t> segmentCount;
    std::optional<QString> previewText;
    std::optional<QString> createdAt;

    static ListItem fromJson(const QJsonValue &value);
};

struct ListResponse {
    QList<ListItem> items;
    std::int64_t total = 0;
    std::int64_t page = 0;
    std::int64_t limit = 0;

    static ListResponse fromJson(const QJsonValue &value);
};

// One segment on the wire, in both directions.
struct WireSegment {
    std::optional<QString> speaker;
    std::optional<QString> sourceText;
    std::optional<QString> translatedText;
    std::optional<QString> language;
    std::optional<std::int64_t> ts;

    bool operator==(const WireSegment &) const = default;
    QJsonObject toJson() const;
    static WireSegment fromJson(const QJsonValue &value);
};

struct DetailResponse {
    QString id;
    std::optional<QString> title;
    std::optional<QString> startedAt;
    std::optional<QString> endedAt;
    std::optional<double> durationSeconds;
    std::optional<QString> sourceLang;
    std::optional<QString> targetLang;
    std::optional<QString> transcript;
    std::optional<QString> translatedTranscript;
    std::optional<QList<WireSegment>> segments;
    std::optional<std::int64_t> segmentCount;
    std::optional<QString> createdAt;

    static DetailResponse fromJson(const QJsonValue &value);
};

struct UploadBody {
    std::optional<QString> title;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    std::optional<double> durationSeconds;
    std::optional<QString> sourceLang;
    QString targetLang;
    std::optional<QString> transcript;
    std::optional<QString> translatedTranscript;
    std::optional<QList<WireSegment>> segments;

    // Dates with milliseconds in UTC; absent members left out.
    QJsonObject toJson() const;
};

struct UploadResponse {
    bool ok = false;
    QString id;

    static UploadResponse fromJson(const QJsonValue &value);
};

inline const QString meetingsPath = QStringLiteral("api/meetings");

// The three requests are the account's bearer requests (APIClient); every failure reaches the
// caller as thrown there: AuthError for a refused or failed answer, URLError without one,
// DecodingError for an answer of the wrong shape.

// GET "api/meetings?page=…&limit=…"; the answer's items.
QCoro::Task<QList<ListItem>> list(AccessTokenSource *session, int page, int limit);
// POST "api/meetings" with the body.
QCoro::Task<UploadResponse> upload(AccessTokenSource *session, UploadBody body);
// "api/meetings/<serverId>" with the id as one encoded segment; throws URLError (badURL) for
// "", "." and "..", which would not stay one segment.
QString detailPath(const QString &serverId);
// GET "api/meetings/<serverId>"; an unsafe id fails before anything is sent.
QCoro::Task<DetailResponse> detail(AccessTokenSource *session, QString serverId);

UploadBody makeUploadBody(const MeetingSnapshot &snapshot);

// A new document (no parent) for a list item; its segments come later from the detail.
MeetingDocument *documentFromList(const ListItem &item);
// Brings a document that already stands for this cloud meeting up to date with a list item,
// keeping its id, its participants and its segments.
void applyListItem(MeetingDocument &document, const ListItem &item);
// Fills a document from a meeting's detail: fields, then participants and segments afresh.
void hydrate(MeetingDocument &document, const DetailResponse &detail);

// Dates of the backend: with milliseconds first, then without; "Z" or a numeric offset.
std::optional<QDateTime> parseISO(const QString &text);
std::optional<QString> normalizeLang(const std::optional<QString> &language);
bool isSameLanguage(const QString &a, const QString &b);

} // namespace MeetingHistoryEndpoint
