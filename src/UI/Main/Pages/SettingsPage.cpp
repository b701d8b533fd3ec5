#include "UI/Main/Pages/SettingsPage.h"

#include "UI/Common/PageHeader.h"
#include "UI/Common/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsPage::SettingsPage(AppState &, SessionController &, AuthManager &, AuthSession &, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PageHeader(QStringLiteral("SettingsPage"), QStringLiteral("stand-in"), this));
    column->addStretch(1);
}
