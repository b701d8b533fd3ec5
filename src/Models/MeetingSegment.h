#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

// One speaker turn: shown as one bubble, translated and stored as a unit. Owned by its document.
class MeetingSegment : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid id READ id CONSTANT)
    Q_PROPERTY(QString speakerId READ speakerId CONSTANT)
    Q_PROPERTY(QDateTime createdAt READ createdAt CONSTANT)
    Q_PROPERTY(QString detectedLanguage READ detectedLanguage WRITE setDetectedLanguage NOTIFY detectedLanguageChanged)
    Q_PROPERTY(qint64 startMs READ startMs WRITE setStartMs NOTIFY startMsChanged)
    Q_PROPERTY(qint64 endMs READ endMs WRITE setEndMs NOTIFY endMsChanged)
    Q_PROPERTY(QString originalText READ originalText WRITE setOriginalText NOTIFY originalTextChanged)
    Q_PROPERTY(QString livePartial READ livePartial WRITE setLivePartial NOTIFY livePartialChanged)
    Q_PROPERTY(bool translationFailed READ translationFailed WRITE setTranslationFailed NOTIFY translationFailedChanged)
    Q_PROPERTY(bool isFinal READ isFinal WRITE setIsFinal NOTIFY isFinalChanged)
    Q_PROPERTY(qint64 translatedPrefixLength READ translatedPrefixLength WRITE setTranslatedPrefixLength NOTIFY translatedPrefixLengthChanged)
    Q_PROPERTY(bool needsRetranslate READ needsRetranslate WRITE setNeedsRetranslate NOTIFY needsRetranslateChanged)
    Q_PROPERTY(QString displayOriginal READ displayOriginal NOTIFY displayOriginalChanged)
public:
    // The handle of the one translation request in flight: cancelling it stops the request.
    // Two handles are the same task when they are the same object.
    using TaskHandle = std::shared_ptr<std::stop_source>;

    // A new turn: fresh id, created now, end the larger of the two times.
    MeetingSegment(QString speakerId, QString detectedLanguage, QString originalText, std::int64_t startMs,
                   std::int64_t endMs, bool isFinal, QObject *parent = nullptr);
    // A stored turn, keeping its id, creation time and times as stored.
    MeetingSegment(QUuid id, QString speakerId, QString detectedLanguage, QDateTime createdAt, std::int64_t startMs,
                   std::int64_t endMs, QString originalText, bool isFinal, QObject *parent = nullptr);

    QUuid id() const { return m_id; }
    QString speakerId() const { return m_speakerId; }
    QDateTime createdAt() const { return m_createdAt; }

    QString detectedLanguage() const { return m_detectedLanguage; }
    void setDetectedLanguage(const QString &language);
    std::int64_t startMs() const { return m_startMs; }
    void setStartMs(std::int64_t ms);
    std::int64_t endMs() const { return m_endMs; }
    void setEndMs(std::int64_t ms);
    QString originalText() const { return m_originalText; }
    void setOriginalText(const QString &text);
    QString livePartial() const { return m_livePartial; }
    void setLivePartial(const QString &text);
    // Absent: pending; empty: already in the target language; otherwise the translation so far.
    std::optional<QString> translatedText() const { return m_translatedText; }
    void setTranslatedText(const std::optional<QString> &text);
    bool translationFailed() const { return m_translationFailed; }
    void setTranslationFailed(bool failed);
    bool isFinal() const { return m_isFinal; }
    void setIsFinal(bool isFinal);
    std::int64_t translatedPrefixLength() const { return m_translatedPrefixLength; }
    void setTranslatedPrefixLength(std::int64_t length);
    TaskHandle translateTask() const { return m_translateTask; }
    void setTranslateTask(const TaskHandle &task);
    bool needsRetranslate() const { return m_needsRetranslate; }
    void setNeedsRetranslate(bool needs);

    // The final text followed directly by the live partial text.
    QString displayOriginal() const { return m_originalText + m_livePartial; }

Q_SIGNALS:
    void detectedLanguageChanged();
    void startMsChanged();
    void endMsChanged();
    void originalTextChanged();
    void livePartialChanged();
    void translatedTextChanged();
    void translationFailedChanged();
    void isFinalChanged();
    void translatedPrefixLengthChanged();
    void translateTaskChanged();
    void needsRetranslateChanged();
    void displayOriginalChanged();

private:
    const QUuid m_id;
    const QString m_speakerId;
    QString m_detectedLanguage;
    const QDateTime m_createdAt;
    std::int64_t m_startMs = 0;
    std::int64_t m_endMs = 0;
    QString m_originalText;
    QString m_livePartial;
    std::optional<QString> m_translatedText;
    bool m_translationFailed = false;
    bool m_isFinal = false;
    std::int64_t m_translatedPrefixLength = 0;
    TaskHandle m_translateTask;
    bool m_needsRetranslate = false;
};
