#pragma once
#include <QString>

#include <stdexcept>

// A cloud history request that came back without a usable answer. Its text names the kind of
// failure only, never an address or a body.
class MeetingCloudError : public std::runtime_error {
public:
    enum class Kind { httpStatus, undecodable, invalidServerId };

    static MeetingCloudError httpStatus(int status);
    static MeetingCloudError undecodable(const QString &what);
    static MeetingCloudError invalidServerId();

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }

private:
    MeetingCloudError(Kind kind, int status, const QString &text);
    Kind m_kind;
    int m_status;
};
