#pragma once
#include "Models/ReferenceDate.h"

#include <QDate>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>

class QDateEdit;
class QTimeEdit;

// The when-to-call input of the proposed-call card: a date (from yesterday on, with a calendar)
// and a time of day, whose combination in the user's time zone, to the minute, is the time of the
// call. It reads the card's time once, when first shown; a card without one gets five minutes from
// now, reported at once. Every change is reported; a day and time that do not exist in the zone
// (a daylight-saving gap) report nothing.
class WhenToCallPicker final : public QWidget {
    Q_OBJECT
public:
    using OnChange = std::function<void(const std::optional<ReferenceDate> &)>;
    using Clock = std::function<ReferenceDate()>;

    // A card without a time starts this far ahead of the moment it is first shown.
    static constexpr double kDefaultLeadSeconds = 300;

    WhenToCallPicker(std::optional<ReferenceDate> scheduledAt, OnChange onChange, QWidget *parent = nullptr);

    QDateEdit *dateEdit() const { return m_dateEdit; }
    QTimeEdit *timeEdit() const { return m_timeEdit; }
    bool isInitialized() const { return m_initialized; }

    // The moment made of the day of `date` and the hour and minute of `time` in the user's
    // calendar and time zone, with seconds zero. Absent when the zone has no such local time
    // (a daylight-saving gap).
    static std::optional<ReferenceDate> combine(ReferenceDate date, ReferenceDate time);
    static std::optional<ReferenceDate> combine(QDate day, QTime time);

    // The clock the picker reads "now" from; an empty function puts the system clock back.
    static void setClockForTesting(Clock clock);
    static ReferenceDate now();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initialize();
    void setEditors(QDate day, QTime time);
    void updateMinimumDate();
    void pushChange();

    std::optional<ReferenceDate> m_scheduledAt;
    OnChange m_onChange;
    QDateEdit *m_dateEdit;
    QTimeEdit *m_timeEdit;
    QDate m_day;
    QTime m_time;
    bool m_initialized = false;
};
