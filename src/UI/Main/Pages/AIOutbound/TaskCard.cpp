/*
 * Draws one clickable task card: a hand-painted rounded background with a status stripe and a
 * border, under a column of child widgets. The column holds the title with the status pill, then
 * the phone, language and timing rows. Every child lets the mouse through, so presses and hover
 * land on the QAbstractButton itself. The constructor builds the layout once and calls setTask,
 * and later calls use setTask to refresh the texts in place and to report whether the height may
 * have changed. Height follows width through the column layout, and showing the card starts the
 * pill's pulse.
 */
#include "UI/Main/Pages/AIOutbound/TaskCard.h"

#include "UI/Common/ButtonKeys.h"
#include "UI/Common/LineLimitedLabel.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/RelativeFormatter.h"
#include "UI/Main/Pages/AIOutbound/StatusPill.h"
#include "UI/Main/Pages/AIOutbound/TaskListModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int kStripe = 4;
constexpr int kPadding = 16;
constexpr qreal kRadius = 10;

void letClicksThrough(QWidget *widget)
{
    // A press on any child then reaches the card, so it counts as a press on the button.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}
} // namespace

TaskCard::TaskCard(const OutboundTask &task, ReferenceDate now, QWidget *parent)
    : QAbstractButton(parent)
    , m_key(TaskListModel::cardKey(task))
    , m_taskId(task.id)
    , m_stripe(TaskListModel::statusColor(task.status))
{
    setObjectName(QStringLiteral("taskCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets the title, which can take up to three lines, make the card taller at
    // narrow widths.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_column = new QVBoxLayout(this);
    // The left margin adds the stripe width, so the content starts 16 pixels to the right of the
    // 4-pixel stripe.
    m_column->setContentsMargins(kStripe + kPadding, kPadding, kPadding, kPadding);
    m_column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_title = new LineLimitedLabel(3, this);
    m_title->setFont(Theme::font(14, QFont::DemiBold));
    Theme::setTextColor(m_title, Theme::onSurface());
    m_title->setObjectName(QStringLiteral("taskCardTitle"));
    letClicksThrough(m_title);
    // The pill is built with its pulse off, and showEvent turns the pulse on once the card is
    // shown.
    m_pill = new StatusPill(task.status, false, task.connectedAt.has_value(), this);
    letClicksThrough(m_pill);
    top->addWidget(m_title, 1, Qt::AlignTop);
    top->addWidget(m_pill, 0, Qt::AlignTop);
    m_column->addLayout(top);

    m_phone = Theme::label(QString(), Theme::font(11), Theme::onSurfaceVariant(), this);
    m_column->addWidget(metaRow(QStringLiteral("phone"), m_phone, false));
    m_language = Theme::label(QString(), Theme::font(11), Theme::onSurfaceVariant(), this);
    m_languageRow = metaRow(QStringLiteral("globe"), m_language, false);
    m_column->addWidget(m_languageRow);
    // The timing symbol is chosen once, from the status at construction.
    m_timingSymbol = TaskListModel::timingSymbol(task.status);
    m_timing = Theme::label(QString(), Theme::font(11), Theme::outline(), this);
    m_column->addWidget(metaRow(m_timingSymbol, m_timing, true));

    // All texts arrive through setTask, the same path that later updates take, and the returned
    // resize flag is not needed here.
    setTask(task, now);
}

QWidget *TaskCard::metaRow(const QString &symbol, QLabel *text, bool dim)
{
    auto *row = new QWidget(this);
    letClicksThrough(row);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto *icon = new QLabel(row);
    icon->setFixedWidth(12);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(SymbolIcon::pixmap(symbol, 10, Theme::outline(), devicePixelRatioF()));
    icon->setObjectName(QStringLiteral("symbol:") + symbol);
    layout->addWidget(icon);
    // Reparenting moves the label from the card to the row, so it lays out and shows inside the
    // row.
    text->setParent(row);
    Theme::setTextColor(text, dim ? Theme::outline() : Theme::onSurfaceVariant());
    // One line: a long number or date is cut at the card's edge rather than widening the list.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(text, 1);
    return row;
}

bool TaskCard::setTask(const OutboundTask &task, ReferenceDate now)
{
    const std::optional<QString> language = TaskListModel::languageDisplayName(task);
    // The height may change when the title differs or when the language row's visibility flips.
    // isHidden equals has_value exactly when a hidden row now has a language, or a shown row has
    // lost it.
    const bool resized = m_title->text() != task.title || m_languageRow->isHidden() == language.has_value();
    m_title->setText(task.title);
    m_phone->setText(task.phoneNumber);
    m_language->setText(language.value_or(QString()));
    m_languageRow->setVisible(language.has_value());
    m_timing->setText(TaskListModel::timingText(task, now, QLocale::system(), relativeFormatter()));
    // The accessible name pairs the title with the pill's status label, and it is set only when it
    // changes.
    const QString name = task.title + QStringLiteral(", ") + m_pill->text();
    if (accessibleName() != name)
        setAccessibleName(name);
    if (resized)
        updateGeometry();
    return resized;
}

void TaskCard::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    // setPulse returns early on an unchanged value, so each show after the first does nothing
    // more.
    m_pill->setPulse(true);
}

QSize TaskCard::sizeHint() const
{
    const QSize hint = m_column->sizeHint();
    // The width comes from the column's preferred size and the height from heightForWidth at that
    // width, so a title that wraps is measured.
    return {hint.width(), heightForWidth(hint.width())};
}

QSize TaskCard::minimumSizeHint() const
{
    // The minimum width is the stripe, both paddings and 60 pixels of content: 4 + 32 + 60 = 96.
    return {kStripe + 2 * kPadding + 60, m_column->minimumSize().height()};
}

int TaskCard::heightForWidth(int width) const
{
    // When no child reports height-for-width, the column's plain preferred height is used.
    return m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(width) : m_column->sizeHint().height();
}

void TaskCard::keyPressEvent(QKeyEvent *event)
{
    // ButtonKeys gets the first chance at Return, and any key it declines goes to the normal
    // button handling.
    if (!ButtonKeys::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}

void TaskCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shape is inset by half a pixel so that the 1-pixel border falls on pixel centres and is
    // not cut at the widget's edges.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, kRadius, kRadius);
    p.fillPath(shape, Theme::surfaceContainerLowest());
    p.save();
    // Clipping to the rounded shape makes the stripe follow the card's left corners instead of
    // sticking out as a square.
    p.setClipPath(shape);
    p.fillRect(QRectF(0, 0, kStripe, height()), m_stripe);
    p.restore();
    QPen border(Theme::withAlpha(Theme::outlineVariant(), 0.4));
    border.setWidthF(1);
    p.setPen(border);
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    // The focus ring is drawn last, so it lies over the border.
    ButtonKeys::paintFocusRing(p, this, bounds, kRadius);
}
