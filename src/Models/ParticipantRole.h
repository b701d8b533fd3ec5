#pragma once
#include <QString>

#include <optional>

// Who a speaker is. Stored by its raw string; participants made live or from cloud data stay
// unassigned, the other roles only come back from stored files.
enum class ParticipantRole { unassigned, me, other, interpreter, custom };

QString rawValue(ParticipantRole role);
// Exact, case-sensitive match of a raw string; absent when it names no case.
std::optional<ParticipantRole> participantRoleFromRaw(const QString &raw);
