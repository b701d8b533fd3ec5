#pragma once
#include "Models/OutboundPlan.h"
#include "Models/ReferenceDate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One errand of the AI telephone assistant: a confirmed plan, the number to ring, when, and what
// the call backend reported back. A plain value; the task store keeps and persists the list.
struct OutboundTask {
    enum class Status { pending, calling, done, uncertain, partial, needsDecision, failed, cancelled };
    enum class Speaker { ai, callee };

    struct Turn {
        QUuid id = QUuid::createUuid();
        Speaker speaker = Speaker::ai;
        QString text;
        std::optional<QString> textTranslated;
        ReferenceDate at;

        bool operator==(const Turn &) const = default;
        QJsonObject toJson() const;
        static std::optional<Turn> fromJson(const QJsonObject &json);
    };

    struct InfoField {
        QString label;
        QString value;

        bool operator==(const InfoField &) const = default;
        QJsonObject toJson() const;
        static std::optional<InfoField> fromJson(const QJsonObject &json);
    };

    struct DecisionOption {
        QString id;
        QString title;
        std::optional<QString> detail;

        bool operator==(const DecisionOption &) const = default;
        QJsonObject toJson() const;
        static std::optional<DecisionOption> fromJson(const QJsonObject &json);
    };

    struct AuditVerdict {
        struct Item {
            QString fact;
            QString verified; // "true", "false", or any other text for an open verdict
            std::optional<QString> evidence;

            bool operator==(const Item &) const = default;
            QJsonObject toJson() const;
            static std::optional<Item> fromJson(const QJsonObject &json);
        };

        QString overallStatus;
        std::optional<QString> reason;
        std::optional<QString> calleeEngagement;
        std::optional<QString> evidenceQuality;
        std::optional<QString> userActionNeeded;
        std::optional<QList<Item>> items;

        bool operator==(const AuditVerdict &) const = default;
        QJsonObject toJson() const;
        static std::optional<AuditVerdict> fromJson(const QJsonObject &json);
    };

    QUuid id;
    QString callId; // empty until the task is first dialled
    QString title;
    QString phoneNumber;
    std::optional<ReferenceDate> scheduledAt;
    Status status = Status::pending;
    ReferenceDate createdAt;
    std::optional<ReferenceDate> calledAt;
    std::optional<ReferenceDate> connectedAt;
    std::optional<double> duration;
    std::optional<QString> summary;
    std::optional<QString> summaryTranslated;
    QList<Turn> transcript;
    QList<InfoField> collectedInfo;
    std::optional<OutboundPlan> plan;
    std::optional<QString> liveProgress;
    std::optional<QList<QString>> whatITried;
    std::optional<QString> unresolvedQuestion;
    std::optional<QList<DecisionOption>> decisionOptions;
    std::optional<AuditVerdict> audit;
    std::optional<QString> dialUserId;
    std::optional<QString> dialUserLanguage;
    std::optional<QString> dialUserPhone;

    bool operator==(const OutboundTask &) const = default;

    QJsonObject toJson() const;
    // Absent when a required key is missing or null, a value has the wrong kind, or a status or
    // speaker is not one of the known raw texts.
    static std::optional<OutboundTask> fromJson(const QJsonObject &json);

    // A whole list, as the store keeps it: one bad task fails the list.
    static QJsonArray listToJson(const QList<OutboundTask> &tasks);
    static std::optional<QList<OutboundTask>> listFromJson(const QJsonArray &json);

    static QString statusText(Status status);
    static std::optional<Status> statusFromText(const QString &text);
    static QString speakerText(Speaker speaker);
    static std::optional<Speaker> speakerFromText(const QString &text);
    // The canonical upper-case form, 8-4-4-4-12 hexadecimal digits.
    static QString idText(const QUuid &id);
    static std::optional<QUuid> idFromText(const QString &text);

    // done, uncertain, partial, needsDecision, failed and cancelled end the current call.
    static bool endsCall(Status status);
};
