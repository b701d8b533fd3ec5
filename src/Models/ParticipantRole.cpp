/*
 * Maps speaker roles to their raw stored strings and back.
 */
#include "Models/ParticipantRole.h"

// The trailing return covers only a value outside the enumerators.
QString rawValue(ParticipantRole role)
{
    switch (role) {
    case ParticipantRole::unassigned: return QStringLiteral("unassigned");
    case ParticipantRole::me: return QStringLiteral("me");
    case ParticipantRole::other: return QStringLiteral("other");
    case ParticipantRole::interpreter: return QStringLiteral("interpreter");
    case ParticipantRole::custom: return QStringLiteral("custom");
    }
    return QStringLiteral("unassigned");
}

// Tries each role through rawValue, so both directions share one spelling; a new role must be
// added to this list as well as to the switch.
std::optional<ParticipantRole> participantRoleFromRaw(const QString &raw)
{
    for (ParticipantRole role : {ParticipantRole::unassigned, ParticipantRole::me, ParticipantRole::other,
                                 ParticipantRole::interpreter, ParticipantRole::custom}) {
        if (rawValue(role) == raw)
            return role;
    }
    return std::nullopt;
}
