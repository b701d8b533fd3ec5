#pragma once
#include <QString>

#include <cstdint>
#include <optional>

// One thing the meeting recognition socket tells the meeting: new final text of a speaker, the
// speaker's current partial text or its removal, an end of utterance, the service's translation
// of a speaker's text, or a failure of the connection set-up.
struct MeetingStreamEvent {
    enum class Kind { finalChunk, partial, partialCleared, endpoint, translatedChunk, error };

    Kind kind = Kind::partialCleared;
    QString speakerId;
    QString text; // the final, partial or translated text; the message of an error
    std::optional<QString> language;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;

    static MeetingStreamEvent finalChunk(QString speakerId, QString text, std::optional<QString> language,
                                         std::int64_t startMs, std::int64_t endMs);
    static MeetingStreamEvent partial(QString speakerId, QString text, std::optional<QString> language);
    static MeetingStreamEvent partialCleared(QString speakerId);
    static MeetingStreamEvent endpoint(QString speakerId);
    static MeetingStreamEvent translatedChunk(QString speakerId, QString text);
    static MeetingStreamEvent error(QString message);

    bool operator==(const MeetingStreamEvent &) const = default;
    // A short form for test failures and debugging, e.g. finalChunk(1, "hi", en, 0-480).
    QString describe() const;
};
