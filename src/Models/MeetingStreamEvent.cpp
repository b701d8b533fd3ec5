/*
 * Builds each kind of meeting stream event through a named factory and renders any event as one
 * line of text. Each factory starts from a default event and sets only its kind and the fields
 * that kind uses. The other fields keep their defaults: empty speaker and text, no language, zero
 * times. Because equality compares every field, two events from the same factory with the same
 * arguments compare equal.
 */
#include "Models/MeetingStreamEvent.h"

MeetingStreamEvent MeetingStreamEvent::finalChunk(QString speakerId, QString text, std::optional<QString> language,
                                                  std::int64_t startMs, std::int64_t endMs)
{
    MeetingStreamEvent e;
    e.kind = Kind::finalChunk;
    e.speakerId = std::move(speakerId);
    e.text = std::move(text);
    e.language = std::move(language);
    e.startMs = startMs;
    e.endMs = endMs;
    return e;
}

MeetingStreamEvent MeetingStreamEvent::partial(QString speakerId, QString text, std::optional<QString> language)
{
    MeetingStreamEvent e;
    e.kind = Kind::partial;
    e.speakerId = std::move(speakerId);
    e.text = std::move(text);
    e.language = std::move(language);
    return e;
}

MeetingStreamEvent MeetingStreamEvent::partialCleared(QString speakerId)
{
    MeetingStreamEvent e;
    e.kind = Kind::partialCleared;
    e.speakerId = std::move(speakerId);
    return e;
}

MeetingStreamEvent MeetingStreamEvent::endpoint(QString speakerId)
{
    MeetingStreamEvent e;
    e.kind = Kind::endpoint;
    e.speakerId = std::move(speakerId);
    return e;
}

MeetingStreamEvent MeetingStreamEvent::translatedChunk(QString speakerId, QString text)
{
    MeetingStreamEvent e;
    e.kind = Kind::translatedChunk;
    e.speakerId = std::move(speakerId);
    e.text = std::move(text);
    return e;
}

// An error has no speaker: its message is stored in text, which is also where describe reads it
// back.
MeetingStreamEvent MeetingStreamEvent::error(QString message)
{
    MeetingStreamEvent e;
    e.kind = Kind::error;
    e.text = std::move(message);
    return e;
}

QString MeetingStreamEvent::describe() const
{
    // An absent language prints as nil, e.g. partial("2", "he", std::nullopt) describes as
    // partial(2, "he", nil).
    const QString lang = language.value_or(QStringLiteral("nil"));
    switch (kind) {
    case Kind::finalChunk:
        // The three-argument arg fills %1 to %3 in one pass, then the two chained calls fill %4
        // and %5 with the start and end times.
        return QStringLiteral("finalChunk(%1, \"%2\", %3, %4-%5)").arg(speakerId, text, lang).arg(startMs).arg(endMs);
    case Kind::partial:
        return QStringLiteral("partial(%1, \"%2\", %3)").arg(speakerId, text, lang);
    case Kind::partialCleared:
        return QStringLiteral("partialCleared(%1)").arg(speakerId);
    case Kind::endpoint:
        return QStringLiteral("endpoint(%1)").arg(speakerId);
    case Kind::translatedChunk:
        return QStringLiteral("translatedChunk(%1, \"%2\")").arg(speakerId, text);
    case Kind::error:
        return QStringLiteral("error(\"%1\")").arg(text);
    }
    // Reached only for a kind value outside the six enumerators, which gets an empty string.
    return {};
}
