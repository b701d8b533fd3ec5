/*
 * Maps each failure case to user-facing text and keeps a copy of that text for what().
 */
#include "Core/AudioEngineError.h"

AudioEngineError::AudioEngineError(Case errorCase)
    : m_case(errorCase)
    , m_what(localizedDescription().toStdString())
{
}

QString AudioEngineError::localizedDescription() const
{
    switch (m_case) {
    case Case::noInputDevice:
        return QStringLiteral("No microphone input device found.");
    case Case::converterCreationFailed:
        return QStringLiteral("Failed to create audio format converter.");
    }
    return {};
}
