#pragma once
#include "Utilities/TimerSource.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>

class QLabel;

// The direct mode's example on the voice input page: a sentence typed one character (grapheme)
// at a time, followed by a cursor until it is complete, held for a moment, then typed again. It
// types while it is on screen and stops when it leaves; coming back starts from the first character.
class DirectStreamingDemo final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds characterInterval{70};
    static constexpr std::chrono::milliseconds holdDuration{1800};

    DirectStreamingDemo(QString target, std::shared_ptr<TimerSource> timers, QWidget *parent = nullptr);
    ~DirectStreamingDemo() override;

    QString target() const { return m_target; }
    // The part typed so far.
    QString visibleText() const;
    // The cursor follows the text while it has fewer characters than the sentence.
    bool showsCursor() const;
    bool isStreaming() const { return m_ticker != nullptr; }

    // Starts typing from the empty text, ending a loop that runs.
    void startStreaming();
    // Ends the loop; the text typed so far stays.
    void stopStreaming();

Q_SIGNALS:
    void visibleTextChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void restartLoop();
    void typeNext();
    void setTyped(qsizetype characters);

    QString m_target;
    qsizetype m_targetLength;
    qsizetype m_typed = 0;
    std::shared_ptr<TimerSource> m_timers;
    TimerSource::HandlePtr m_ticker;
    QLabel *m_text;
    QLabel *m_cursor;
};
