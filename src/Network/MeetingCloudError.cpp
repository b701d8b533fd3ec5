/*
 * Builds the three kinds of cloud history failure through factories over a private constructor.
 * The text becomes what(), and status stays zero except for httpStatus; for example,
 * httpStatus(404) reads "httpError(statusCode: 404)".
 */
#include "Network/MeetingCloudError.h"

MeetingCloudError::MeetingCloudError(Kind kind, int status, const QString &text)
    : std::runtime_error(text.toStdString())
    , m_kind(kind)
    , m_status(status)
{
}

MeetingCloudError MeetingCloudError::httpStatus(int status)
{
    return {Kind::httpStatus, status, QStringLiteral("httpError(statusCode: %1)").arg(status)};
}

MeetingCloudError MeetingCloudError::undecodable(const QString &what)
{
    return {Kind::undecodable, 0, QStringLiteral("dataCorrupted(%1)").arg(what)};
}

MeetingCloudError MeetingCloudError::invalidServerId()
{
    return {Kind::invalidServerId, 0, QStringLiteral("invalidServerId")};
}
