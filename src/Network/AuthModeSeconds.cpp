/*
 * Reads the three required mode counts through a JsonReader given `context`; "live_conversation"
 * is optional and stays absent when the answer omits it.
 */
#include "Network/AuthModeSeconds.h"

#include "Models/JsonReader.h"

AuthModeSeconds AuthModeSeconds::fromJson(const QJsonValue &json, const QString &context)
{
    const JsonReader r(json, context);
    AuthModeSeconds out;
    out.direct = r.number(QStringLiteral("direct"));
    out.translate = r.number(QStringLiteral("translate"));
    out.polish = r.number(QStringLiteral("polish"));
    out.liveConversation = r.optionalNumber(QStringLiteral("live_conversation"));
    return out;
}
