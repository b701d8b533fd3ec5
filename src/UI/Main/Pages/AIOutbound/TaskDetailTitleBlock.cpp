/*
 * Builds and refreshes the header of the task detail: a status row holding a pill plus a schedule
 * or elapsed label, the title, and a facts row with the phone number and call length. The
 * constructor lays out every fixed widget once; setTask is then called for each new snapshot and
 * clock tick. It rebuilds only the pill, when its look changes, and otherwise shows, hides and
 * re-texts the existing labels using the TaskDetailTexts functions.
 */
#include "UI/Main/Pages/AIOutbound/TaskDetailTitleBlock.h"

#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/RelativeFormatter.h"
#include "UI/Main/Pages/AIOutbound/StatusPill.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QWidget *symbolLabel(QWidget *parent, QLabel *&icon, QLabel *&text)
{
    // Returns the container for show and hide, and hands out the icon and text labels through the
    // reference parameters so the caller can update them later.
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    icon = new QLabel(box);
    text = Theme::label(QString(), Theme::font(11), Theme::onSurfaceVariant(), box);
    row->addWidget(icon);
    row->addWidget(text);
    return box;
}

void setSymbol(QLabel *icon, const QString &symbol)
{
    icon->setPixmap(SymbolIcon::pixmap(symbol, 11, Theme::onSurfaceVariant(), icon->devicePixelRatioF()));
    // The object name records the symbol drawn, since a pixmap alone does not reveal which one it
    // is.
    icon->setObjectName(QStringLiteral("symbol:") + symbol);
}

} // namespace

TaskDetailTitleBlock::TaskDetailTitleBlock(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("titleBlock"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_statusRow = new QHBoxLayout;
    m_statusRow->setSpacing(8);
    m_schedule = symbolLabel(this, m_scheduleIcon, m_scheduleText);
    // The schedule symbol never changes, so it is drawn once; the elapsed symbol is drawn in
    // setTask.
    setSymbol(m_scheduleIcon, QStringLiteral("clock"));
    m_elapsed = symbolLabel(this, m_elapsedIcon, m_elapsedText);
    m_statusRow->addWidget(m_schedule);
    m_statusRow->addWidget(m_elapsed);
    m_statusRow->addStretch(1);
    column->addLayout(m_statusRow);

    m_title = Theme::label(QString(), Theme::h2(), Theme::onSurface(), this, true);
    m_title->setObjectName(QStringLiteral("detailTitle"));
    column->addWidget(m_title);

    auto *facts = new QHBoxLayout;
    facts->setSpacing(6);
    auto *phoneIcon = new QLabel(this);
    phoneIcon->setPixmap(SymbolIcon::pixmap(QStringLiteral("phone"), 11, Theme::outline(), devicePixelRatioF()));
    facts->addWidget(phoneIcon);
    m_phone = Theme::label(QString(), Theme::bodySm(), Theme::onSurfaceVariant(), this);
    facts->addWidget(m_phone);
    m_dot = Theme::label(QStringLiteral("·"), Theme::bodySm(), Theme::outline(), this);
    facts->addWidget(m_dot);
    m_duration = Theme::label(QString(), Theme::bodySm(), Theme::onSurfaceVariant(), this);
    facts->addWidget(m_duration);
    facts->addStretch(1);
    column->addLayout(facts);
}

void TaskDetailTitleBlock::setTask(const OutboundTask &task, ReferenceDate now)
{
    const bool connected = task.connectedAt.has_value();
    const bool pulse = task.status == OutboundTask::Status::calling;
    // Pulse follows the status alone, so comparing status and connected is enough to know the pill
    // looks the same. Otherwise the old pill is taken out, hidden so it stops showing at once,
    // deleted later, and a new one goes to the front of the row.
    if (!m_pill || m_pill->status() != task.status || m_pill->connected() != connected) {
        if (m_pill) {
            m_statusRow->removeWidget(m_pill);
            m_pill->hide();
            m_pill->deleteLater();
        }
        m_pill = new StatusPill(task.status, pulse, connected, this);
        m_statusRow->insertWidget(0, m_pill);
    }

    const auto schedule = TaskDetailTexts::scheduleLabel(task, now, relativeFormatter());
    m_schedule->setVisible(schedule.has_value());
    if (schedule)
        m_scheduleText->setText(schedule->text);
    const auto elapsed = TaskDetailTexts::elapsedLabel(task, now);
    m_elapsed->setVisible(elapsed.has_value());
    if (elapsed) {
        // The remembered symbol avoids redrawing the pixmap on every tick; clearing it when hidden
        // forces a redraw when the label returns.
        if (m_elapsedSymbol != elapsed->symbol) {
            m_elapsedSymbol = elapsed->symbol;
            setSymbol(m_elapsedIcon, m_elapsedSymbol);
        }
        m_elapsedText->setText(elapsed->text);
    } else {
        m_elapsedSymbol.clear();
    }

    if (m_title->text() != task.title)
        m_title->setText(task.title);
    m_phone->setText(task.phoneNumber);
    m_dot->setVisible(task.duration.has_value());
    m_duration->setVisible(task.duration.has_value());
    // Cleared when there is no duration, so a later snapshot never shows a stale length.
    m_duration->setText(task.duration ? TaskDetailTexts::formatDuration(*task.duration) : QString());
}
