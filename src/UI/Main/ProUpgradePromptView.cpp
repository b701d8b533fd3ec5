#include "UI/Main/ProUpgradePromptView.h"

#include "UI/Common/KitButton.h"
#include "UI/Common/Theme.h"
#include "Utilities/L10n.h"

#include <QLabel>
#include <QVBoxLayout>

ProUpgradePromptView::ProUpgradePromptView(std::function<void()> onUpgrade, std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ProUpgradePromptView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addWidget(Theme::label(L("topup.pro_only.title"), Theme::font(17, QFont::DemiBold), Theme::onSurface(), this, true));
    column->addWidget(Theme::label(QStringLiteral("stand-in"), Theme::font(12), Theme::onSurfaceMuted(), this));
    column->addStretch(1);
    auto *upgrade = new KitButton(KitButton::Style::filled, L("topup.pro_only.upgrade"), this);
    upgrade->setObjectName(QStringLiteral("proPromptUpgrade"));
    upgrade->setFillsWidth(true);
    auto *cancel = new KitButton(KitButton::Style::borderless, L("topup.pro_only.cancel"), this);
    cancel->setObjectName(QStringLiteral("proPromptCancel"));
    cancel->setTint(Theme::onSurfaceMuted());
    cancel->setFillsWidth(true);
    column->addWidget(upgrade);
    column->addWidget(cancel);
    connect(upgrade, &QAbstractButton::clicked, this, [onUpgrade] { if (onUpgrade) onUpgrade(); });
    connect(cancel, &QAbstractButton::clicked, this, [onCancel] { if (onCancel) onCancel(); });
}
