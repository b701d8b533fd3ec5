/*
 * Renders the row under a confirmed card: a tick seal, a fixed heading and one detail line built
 * by detail(), on a tinted rounded panel. The row keeps its own copy of the item, and setItem
 * rewrites only the detail label, so the seal and heading are built once in the constructor.
 */
#include "UI/Main/Pages/Chat/TaskCreatedRow.h"

#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

QString TaskCreatedRow::detail(const TaskCreatedItem &item, const QLocale &locale)
{
    const QString head = item.title + QStringLiteral(" \u00B7 calling ");
    if (!item.scheduledAt)
        return head + item.phoneNumber + QStringLiteral(" now");
    // The C locale's short time has seconds; people read the time of a call like en_US.
    const QLocale shown = locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
    // The stored moment is turned into local time before formatting: 14:30 UTC on a machine two
    // hours east shows 16:30, in the chosen locale's short format.
    return head + shown.toString(item.scheduledAt->toDateTime().toLocalTime().time(), QLocale::ShortFormat);
}

TaskCreatedRow::TaskCreatedRow(const TaskCreatedItem &item, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);

    auto *seal = new QLabel(this);
    seal->setTextFormat(Qt::PlainText);
    seal->setTextInteractionFlags(Qt::NoTextInteraction);
    seal->setPixmap(SymbolIcon::pixmap(QStringLiteral("checkmark.seal.fill"), 18, Theme::primary(), 2.0));
    seal->setFixedSize(18, 18);
    row->addWidget(seal, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(Theme::label(L("Task scheduled"), Theme::font(12, QFont::DemiBold), Theme::onSurface(), this));
    m_detail = Theme::label(detail(m_item), Theme::font(11), Theme::outline(), this, true);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
}

void TaskCreatedRow::setItem(const TaskCreatedItem &item)
{
    // Equal items leave the label untouched, so repeated model updates do not reset its text.
    if (item == m_item)
        return;
    m_item = item;
    m_detail->setText(detail(m_item));
}

void TaskCreatedRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Insetting by half a pixel keeps the 1-pixel border's stroke inside the widget, so no edge of
    // it is clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, Theme::withAlpha(Theme::primaryContainer(), 0.08));
    painter.setPen(QPen(Theme::withAlpha(Theme::primary(), 0.25), 1));
    painter.drawPath(shape);
}
