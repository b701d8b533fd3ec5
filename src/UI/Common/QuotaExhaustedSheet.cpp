#include "UI/Common/QuotaExhaustedSheet.h"

#include "UI/Common/KitButton.h"
#include "UI/Common/Theme.h"
#include "Utilities/L10n.h"

#include <QLabel>
#include <QVBoxLayout>

QuotaExhaustedSheet::QuotaExhaustedSheet(QuotaBucket bucket, std::function<void()> onUpgrade, std::function<void()> onDismiss,
                                         QWidget *parent)
    : QWidget(parent)
    , m_bucket(bucket)
{
    setObjectName(QStringLiteral("QuotaExhaustedSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(Theme::label(QStringLiteral("QuotaExhaustedSheet: ") + QuotaBuckets::rawValue(bucket),
                                   Theme::font(17, QFont::DemiBold), Theme::onSurface(), this, true));
    column->addWidget(Theme::label(QStringLiteral("stand-in"), Theme::font(12), Theme::onSurfaceMuted(), this));
    auto *upgrade = new KitButton(KitButton::Style::gradientCapsule, L("quota.exhausted.cta.upgrade"), this);
    upgrade->setObjectName(QStringLiteral("quotaSheetUpgrade"));
    upgrade->setFillsWidth(true);
    auto *later = new KitButton(KitButton::Style::borderless, L("quota.exhausted.cta.later"), this);
    later->setObjectName(QStringLiteral("quotaSheetLater"));
    later->setTint(Theme::onSurfaceMuted());
    later->setFillsWidth(true);
    column->addWidget(upgrade);
    column->addWidget(later);
    connect(upgrade, &QAbstractButton::clicked, this, [onUpgrade] { if (onUpgrade) onUpgrade(); });
    connect(later, &QAbstractButton::clicked, this, [onDismiss] { if (onDismiss) onDismiss(); });
}
