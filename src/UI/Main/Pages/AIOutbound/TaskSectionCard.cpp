/*
 * A titled card widget: the constructor stacks a title label over an inner content layout with no
 * margins, which callers fill through `contentLayout`. `paintEvent` draws the rounded background
 * and border behind both.
 */
#include "UI/Main/Pages/AIOutbound/TaskSectionCard.h"

#include "UI/Common/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

TaskSectionCard::TaskSectionCard(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    QFont font = Theme::labelSm();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_title = Theme::label(title, font, Theme::outline(), this, true);
    m_title->setObjectName(QStringLiteral("sectionCardTitle"));
    column->addWidget(m_title);
    // Made without a parent; `addLayout` below gives it to the outer column.
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    column->addLayout(m_content);
}

void TaskSectionCard::setTitle(const QString &title)
{
    // Skips `setText` when the text is equal, which saves a needless relayout.
    if (m_title->text() != title)
        m_title->setText(title);
}

QString TaskSectionCard::title() const
{
    return m_title->text();
}

void TaskSectionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A half-pixel inset keeps the 1-pixel border on whole pixels inside the widget, so its outer
    // half is not clipped.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(Theme::surfaceContainerLowest());
    p.setPen(QPen(Theme::withAlpha(Theme::outlineVariant(), 0.4), 1));
    p.drawRoundedRect(bounds, 16, 16);
}
