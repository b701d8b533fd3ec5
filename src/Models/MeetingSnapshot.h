#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

// The disk form of a meeting: plain values, written as one JSON file per meeting and also the
// starting point of the cloud upload. Roles and palettes are kept as their raw strings.
struct ParticipantSnapshot {
    QUuid id;
    QString speakerId;
    QString defaultLabel;
    std::optional<QString> customLabel;
    QString role;
    QString palette;

    bool operator==(const ParticipantSnapshot &) const = default;
};

struct SegmentSnapshot {
    QUuid id;
    QString speakerId;
    QString detectedLanguage;
    QDateTime createdAt;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    QString originalText;
    std::optional<QString> translatedText;
    bool translationFailed = false;

    bool operator==(const SegmentSnapshot &) const = default;
};

struct MeetingSnapshot {
    QUuid id;
    std::optional<QString> serverId;
    QString title;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    double durationSeconds = 0;
    std::optional<QString> primaryLanguage;
    QString targetLanguage;
    QList<ParticipantSnapshot> participants;
    QList<SegmentSnapshot> segments;

    bool operator==(const MeetingSnapshot &) const = default;

    // The file's JSON object: absent members left out, UUIDs in upper case, dates in whole
    // seconds of UTC.
    QJsonObject toJson() const;
    // Indented JSON with every object's members sorted by name.
    QByteArray toFileData() const;

    // Absent when a required member is missing or has the wrong type; unknown members are
    // ignored and a null optional member reads as absent.
    static std::optional<MeetingSnapshot> fromJson(const QJsonObject &object);
    static std::optional<MeetingSnapshot> fromFileData(const QByteArray &data);
};

// "8-4-4-4-12" hexadecimal in upper case, without braces.
QString uuidText(const QUuid &id);
// Accepts either case; absent for anything that is not exactly that shape.
std::optional<QUuid> uuidFromText(const QString &text);
