#pragma once
#include <QJsonValue>
#include <QString>

// One quota bucket as the backend sends it. Despite the names both numbers are MINUTES; a
// negative limit means unlimited.
struct WireQuotaBucket {
    double usedSeconds = 0;
    double limitSeconds = 0;
    QString monthKey;

    static WireQuotaBucket fromJson(const QJsonValue &json, const QString &context = {});
};
