#pragma once
#include "Models/JSONValue.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <map>
#include <optional>

// The call plan the planner proposes: whom to call, what to achieve, what is known already, what to
// ask, how to react to push-back and when the call counts as a success. Every field is optional; the
// JSON form uses snake-case keys and leaves absent fields out.
struct OutboundPlan {
    struct Contingency {
        std::optional<QString> trigger;
        std::optional<QString> tryFirst;
        std::optional<QString> ifStillStuck;

        bool operator==(const Contingency &) const = default;
        QJsonObject toJson() const;
        static std::optional<Contingency> fromJson(const QJsonObject &json);
    };

    struct Strategy {
        std::optional<QString> opening;
        std::optional<QList<QString>> infoToCollect;
        std::optional<std::map<QString, JSONValue>> infoAlreadyKnown;
        std::optional<QList<Contingency>> contingencies;
        std::optional<QString> successCriteria;

        bool operator==(const Strategy &) const = default;
        QJsonObject toJson() const;
        static std::optional<Strategy> fromJson(const QJsonObject &json);
    };

    struct ValidationStrategy {
        std::optional<QString> type;
        std::optional<bool> needsUserPhone;
        std::optional<QString> userPhonePurpose;
        std::optional<QString> minimumEvidence;
        std::optional<QString> preferredEvidence;

        bool operator==(const ValidationStrategy &) const = default;
        QJsonObject toJson() const;
        static std::optional<ValidationStrategy> fromJson(const QJsonObject &json);
    };

    struct Extraction;

    std::optional<QString> target;
    std::optional<QString> objective;
    std::optional<QString> goal;
    std::optional<QString> context;
    std::optional<QString> language;
    std::optional<QString> phoneHint;
    std::optional<QString> bowOutPhrase;
    std::optional<Strategy> strategy;
    std::optional<ValidationStrategy> validationStrategy;

    bool operator==(const OutboundPlan &) const = default;

    QJsonObject toJson() const;
    // Absent when a present key holds a value of the wrong JSON kind.
    static std::optional<OutboundPlan> fromJson(const QJsonObject &json);

    // Never fails: a reply without a usable plan comes back unchanged, with no plan.
    static Extraction extract(const QString &reply);

    // Worth proposing: a target, or an objective (else a goal), that is not blank.
    bool isMeaningfullyComplete() const;

    // The plain-text task the calling agent is briefed with.
    QString toTaskBriefing() const;

    // The first matches of the two reply patterns, found in time linear in the reply's length.
    // The fenced form: ``` [json] {…} ``` giving the object; the ready form: from the first "{"
    // before a "ready": true to the last "}" of the reply. Each is a range (start, length).
    struct Range {
        qsizetype start = 0;
        qsizetype length = 0;
    };
    static std::optional<Range> findFencedObject(const QString &reply);
    static std::optional<Range> findReadyObject(const QString &reply);
};

// A planner reply split into the text for the user and the plan it holds, if any.
struct OutboundPlan::Extraction {
    QString text;
    std::optional<OutboundPlan> plan;
};
