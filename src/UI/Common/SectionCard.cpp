/*
 * Builds the card's column: padding on every side, the optional title, then the content layout.
 * The widget paints its own rounded background, and a CardShadowEffect set on it draws the shadow.
 */
#include "UI/Common/SectionCard.h"

#include "UI/Common/CardShadowEffect.h"
#include "UI/Common/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

SectionCard::SectionCard(std::optional<QString> title, QWidget *parent)
    : QWidget(parent)
    , m_content(new QVBoxLayout)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    // The spacing only acts between title and content, so without a title it is 0 and the content
    // starts right at the padding.
    column->setSpacing(title ? titleGap : 0);
    if (title) {
        m_title = Theme::label(*title, Theme::font(13, QFont::DemiBold), Theme::onSurface(), this);
        m_title->setObjectName(QStringLiteral("cardTitle"));
        // An empty title still takes its line, as a title should.
        m_title->setMinimumHeight(m_title->fontMetrics().height());
        column->addWidget(m_title);
    }
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    column->addLayout(m_content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setGraphicsEffect(new CardShadowEffect(cornerRadius, QColor(0, 0, 0, 13), 8, QPointF(0, 2), this));
}

void SectionCard::setContent(QWidget *content)
{
    // Appends to the content layout, so a second call stacks another widget under the first rather
    // than replacing it.
    m_content->addWidget(content);
}

void SectionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::surfaceContainerLowest());
    // The pen is off, so the fill reaches the widget's edges, with corners of the same radius the
    // shadow effect is given.
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}
