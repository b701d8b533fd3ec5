/*
 * Builds speaker turns, either new with a fresh id and the current UTC time or restored with
 * stored values. Every mutable field gets a setter that stores the value and signals only when it
 * really changes.
 */
#include "Models/MeetingSegment.h"

#include <algorithm>

// The new-turn form delegates to the full one and clamps the end to the start: start 500 and end
// 300 give end 500. The stored form and setStartMs/setEndMs apply no such clamp.
MeetingSegment::MeetingSegment(QString speakerId, QString detectedLanguage, QString originalText,
                               std::int64_t startMs, std::int64_t endMs, bool isFinal, QObject *parent)
    : MeetingSegment(QUuid::createUuid(), std::move(speakerId), std::move(detectedLanguage),
                     QDateTime::currentDateTimeUtc(), startMs, std::max(startMs, endMs), std::move(originalText),
                     isFinal, parent)
{
}

MeetingSegment::MeetingSegment(QUuid id, QString speakerId, QString detectedLanguage, QDateTime createdAt,
                               std::int64_t startMs, std::int64_t endMs, QString originalText, bool isFinal,
                               QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_speakerId(std::move(speakerId))
    , m_detectedLanguage(std::move(detectedLanguage))
    , m_createdAt(std::move(createdAt))
    , m_startMs(startMs)
    , m_endMs(endMs)
    , m_originalText(std::move(originalText))
    , m_isFinal(isFinal)
{
}

void MeetingSegment::setDetectedLanguage(const QString &language)
{
    // Every setter follows this pattern: writing an equal value leaves the field untouched and
    // emits nothing.
    if (m_detectedLanguage == language)
        return;
    m_detectedLanguage = language;
    Q_EMIT detectedLanguageChanged();
}

void MeetingSegment::setStartMs(std::int64_t ms)
{
    if (m_startMs == ms)
        return;
    m_startMs = ms;
    Q_EMIT startMsChanged();
}

void MeetingSegment::setEndMs(std::int64_t ms)
{
    if (m_endMs == ms)
        return;
    m_endMs = ms;
    Q_EMIT endMsChanged();
}

void MeetingSegment::setOriginalText(const QString &text)
{
    if (m_originalText == text)
        return;
    m_originalText = text;
    Q_EMIT originalTextChanged();
    // displayOriginal joins the final and live texts, so a change to either one must also signal
    // it.
    Q_EMIT displayOriginalChanged();
}

void MeetingSegment::setLivePartial(const QString &text)
{
    if (m_livePartial == text)
        return;
    m_livePartial = text;
    Q_EMIT livePartialChanged();
    Q_EMIT displayOriginalChanged();
}

void MeetingSegment::setTranslatedText(const std::optional<QString> &text)
{
    if (m_translatedText == text)
        return;
    m_translatedText = text;
    Q_EMIT translatedTextChanged();
}

void MeetingSegment::setTranslationFailed(bool failed)
{
    if (m_translationFailed == failed)
        return;
    m_translationFailed = failed;
    Q_EMIT translationFailedChanged();
}

void MeetingSegment::setIsFinal(bool isFinal)
{
    if (m_isFinal == isFinal)
        return;
    m_isFinal = isFinal;
    Q_EMIT isFinalChanged();
}

void MeetingSegment::setTranslatedPrefixLength(std::int64_t length)
{
    if (m_translatedPrefixLength == length)
        return;
    m_translatedPrefixLength = length;
    Q_EMIT translatedPrefixLengthChanged();
}

void MeetingSegment::setTranslateTask(const TaskHandle &task)
{
    // Handles compare by pointer, so a handle to a different stop_source object counts as a change
    // even if both are in the same state.
    if (m_translateTask == task)
        return;
    m_translateTask = task;
    Q_EMIT translateTaskChanged();
}

void MeetingSegment::setNeedsRetranslate(bool needs)
{
    if (m_needsRetranslate == needs)
        return;
    m_needsRetranslate = needs;
    Q_EMIT needsRetranslateChanged();
}
