/*
 * Builds a page's title block: a vertical layout holding the title label and, only when a subtitle
 * is given, a second label under it, each with an object name.
 */
#include "UI/Common/PageHeader.h"

#include "UI/Common/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

PageHeader::PageHeader(const QString &title, std::optional<QString> subtitle, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 12);
    column->setSpacing(4);
    m_title = Theme::label(title, Theme::font(18, QFont::DemiBold), Theme::onSurface(), this);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    column->addWidget(m_title);
    if (subtitle) {
        m_subtitle = Theme::label(*subtitle, Theme::font(12), Theme::onSurfaceMuted(), this, true);
        m_subtitle->setObjectName(QStringLiteral("pageSubtitle"));
        column->addWidget(m_subtitle);
    }
    // The Maximum vertical policy keeps the header at its hint height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}
