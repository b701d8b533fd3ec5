/*
 * Shows one Banner with fixed localised title and body texts and a sparkles look with a shadow, in
 * a margin-free column; its close button calls the optional callback.
 */
#include "UI/Main/PlanMigrationBanner.h"

#include "UI/Common/Banner.h"
#include "UI/Common/Theme.h"
#include "Utilities/L10n.h"

#include <QVBoxLayout>

PlanMigrationBanner::PlanMigrationBanner(std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PlanMigrationBanner"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Banner::Look look{QStringLiteral("sparkles"), Theme::primary(), Theme::withAlpha(Theme::primaryContainer(), 0.10),
                      Theme::withAlpha(Theme::primary(), 0.30)};
    // The braced list gives only four values, so the shadow is switched on separately, before the
    // look is handed to the Banner's constructor.
    look.shadow = true;
    m_banner = new Banner(look, this);
    m_banner->setTitle(L("migration.banner.title"));
    m_banner->setBody(L("migration.banner.body"));
    layout->addWidget(m_banner);
    connect(m_banner, &Banner::closeClicked, this, [onClose] { if (onClose) onClose(); });
}
