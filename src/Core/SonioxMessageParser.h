#pragma once
#include "Models/TranscriptionResult.h"

#include <QByteArray>

#include <vector>

// Turns the recognition service's result messages of one connection into transcription results:
// the final text not delivered before, then the current partial text. Finals are de-duplicated by
// their end time, except in translate mode, where only translated tokens count.
class SonioxMessageParser {
public:
    explicit SonioxMessageParser(bool translateMode = false)
        : m_isTranslateMode(translateMode)
    {
    }

    // Results of one message, a final one before a partial one; none for a message that is not a
    // result message or has no tokens.
    std::vector<TranscriptionResult> parse(const QByteArray &utf8);

    qint64 lastFinalEndMs() const { return m_lastFinalEndMs; }
    bool isTranslateMode() const { return m_isTranslateMode; }

private:
    qint64 m_lastFinalEndMs = 0;
    bool m_isTranslateMode = false;
};
