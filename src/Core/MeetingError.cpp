/*
 * Builds meeting-start errors and turns each case into localized text; only audioFailed carries a
 * message, which is filled into its format string.
 */
#include "Core/MeetingError.h"

#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

MeetingError MeetingError::audioFailed(QString message)
{
    MeetingError e(Case::audioFailed);
    e.m_message = std::move(message);
    return e;
}

QString MeetingError::errorDescription() const
{
    switch (m_case) {
    case Case::audioFailed:
        return fillFormat(L("meeting.error.audioFailed.format"), {m_message});
    case Case::notReady:
        return L("meeting.error.notReady");
    case Case::loginRequired:
        return L("meeting.error.loginRequired");
    case Case::quotaExhausted:
        return L("meeting.error.quotaExhausted");
    }
    // Reached only for a value outside the four cases, and falls back to the not-ready text.
    return L("meeting.error.notReady");
}
