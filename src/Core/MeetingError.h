#pragma once
#include "Utilities/LocalizedError.h"

#include <QString>

// Why a meeting could not start; the text is shown on the start card.
class MeetingError : public LocalizedError {
public:
    enum class Case { audioFailed, notReady, loginRequired, quotaExhausted };

    static MeetingError audioFailed(QString message);
    static MeetingError notReady() { return MeetingError(Case::notReady); }
    static MeetingError loginRequired() { return MeetingError(Case::loginRequired); }
    static MeetingError quotaExhausted() { return MeetingError(Case::quotaExhausted); }

    Case errorCase() const { return m_case; }
    // The audio engine's message, for audioFailed.
    const QString &message() const { return m_message; }

    QString errorDescription() const override;

private:
    explicit MeetingError(Case c) : m_case(c) {}

    Case m_case;
    QString m_message;
};
