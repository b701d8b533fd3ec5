#pragma once
#include "Models/TranscriptionMode.h"

#include <QDateTime>
#include <QWidget>

// A drawn imitation of the right end of the desktop's panel: generic status icons, our mode icon
// outlined as if about to be clicked, the date and the time. The time is taken when the bar is
// drawn; nothing redraws it on a schedule.
class FauxMenuBar final : public QWidget {
    Q_OBJECT
public:
    explicit FauxMenuBar(TranscriptionMode mode, QDateTime now, QWidget *parent = nullptr);

    // "周六 3月7日": short weekday, month and day, in Chinese whatever the desktop's language.
    static QString dateText(const QDateTime &moment);
    // "10:30": 24-hour time.
    static QString timeText(const QDateTime &moment);

    TranscriptionMode mode() const { return m_mode; }
    void setMode(TranscriptionMode mode);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TranscriptionMode m_mode;
    QDateTime m_now;
};
