#include "UI/Main/Pages/Chat/WhenToCallPicker.h"

#include "UI/Common/Theme.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QSignalBlocker>
#include <QTimeEdit>

namespace {

constexpr int fieldHeight = 36;

WhenToCallPicker::Clock &clockOverride()
{
    static WhenToCallPicker::Clock clock;
    return clock;
}

QDateTime local(ReferenceDate moment) { return moment.toDateTime().toLocalTime(); }

} // namespace

std::optional<ReferenceDate> WhenToCallPicker::combine(QDate day, QTime time)
{
    const QDateTime combined(day, QTime(time.hour(), time.minute(), 0), Qt::LocalTime);
    // Qt moves a local time inside a daylight-saving gap; such a time does not exist.
    if (!combined.isValid() || combined.date() != day || combined.time().hour() != time.hour()
        || combined.time().minute() != time.minute())
        return std::nullopt;
    return ReferenceDate::fromDateTime(combined);
}

std::optional<ReferenceDate> WhenToCallPicker::combine(ReferenceDate date, ReferenceDate time)
{
    return combine(local(date).date(), local(time).time());
}

void WhenToCallPicker::setClockForTesting(Clock clock) { clockOverride() = std::move(clock); }

ReferenceDate WhenToCallPicker::now() { return clockOverride() ? clockOverride()() : ReferenceDate::now(); }

WhenToCallPicker::WhenToCallPicker(std::optional<ReferenceDate> scheduledAt, OnChange onChange, QWidget *parent)
    : QWidget(parent)
    , m_scheduledAt(scheduledAt)
    , m_onChange(std::move(onChange))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_dateEdit = new QDateEdit(this);
    m_dateEdit->setCalendarPopup(true);
    m_dateEdit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    m_dateEdit->setFont(Theme::font(13));
    m_dateEdit->setAccessibleName(QStringLiteral("Date"));
    // As tall as the card's other fields (the dial-code picker and the number beside them).
    m_dateEdit->setMinimumHeight(fieldHeight);
    m_dateEdit->calendarWidget()->installEventFilter(this);
    row->addWidget(m_dateEdit);

    m_timeEdit = new QTimeEdit(this);
    m_timeEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    m_timeEdit->setFont(Theme::font(13));
    m_timeEdit->setAccessibleName(QStringLiteral("Time"));
    m_timeEdit->setMinimumHeight(fieldHeight);
    row->addWidget(m_timeEdit);
    row->addStretch(1);

    connect(m_dateEdit, &QDateEdit::dateChanged, this, [this](QDate day) {
        if (!m_initialized || day == m_day)
            return;
        m_day = day;
        pushChange();
    });
    connect(m_timeEdit, &QTimeEdit::timeChanged, this, [this](QTime time) {
        if (!m_initialized || (time.hour() == m_time.hour() && time.minute() == m_time.minute()))
            return;
        m_time = time;
        pushChange();
    });
}

void WhenToCallPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_initialized)
        initialize();
    updateMinimumDate();
}

bool WhenToCallPicker::eventFilter(QObject *watched, QEvent *event)
{
    // The calendar offers days from yesterday, yesterday as of the moment it opens.
    if (watched == m_dateEdit->calendarWidget() && event->type() == QEvent::Show)
        updateMinimumDate();
    return QWidget::eventFilter(watched, event);
}

void WhenToCallPicker::initialize()
{
    m_initialized = true;
    if (!m_scheduledAt) {
        const ReferenceDate start = now().addingSeconds(kDefaultLeadSeconds);
        setEditors(local(start).date(), local(start).time());
        if (m_onChange)
            m_onChange(start);
    } else {
        setEditors(local(*m_scheduledAt).date(), local(*m_scheduledAt).time());
    }
    // The starting time once more, as the pickers hold it: to the minute.
    pushChange();
}

void WhenToCallPicker::setEditors(QDate day, QTime time)
{
    m_day = day;
    m_time = time;
    const QSignalBlocker dateBlocker(m_dateEdit);
    const QSignalBlocker timeBlocker(m_timeEdit);
    m_dateEdit->setDate(day);
    m_timeEdit->setTime(time);
}

void WhenToCallPicker::updateMinimumDate()
{
    // The first day offered is yesterday as of now; a chosen day before it moves up to it and is
    // reported like any change.
    m_dateEdit->setMinimumDate(local(now().addingSeconds(-86400)).date());
}

void WhenToCallPicker::pushChange()
{
    const std::optional<ReferenceDate> combined = combine(m_day, m_time);
    if (combined && m_onChange)
        m_onChange(combined);
}
