#include "UI/Onboarding/OnboardingView.h"

#include "App/AppState.h"
#include "Platform/UserDefaults.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/PageHeader.h"
#include "UI/Common/Theme.h"
#include "Utilities/L10n.h"
#include "Utilities/PermissionChecker.h"

#include <QVBoxLayout>

OnboardingView::OnboardingView(AppState &appState, AuthManager &, AuthSession &, Callbacks callbacks,
                               PermissionChecker *permissionChecker, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_callbacks(std::move(callbacks))
    , m_permissionChecker(permissionChecker ? permissionChecker : new PermissionChecker(this))
{
    setObjectName(QStringLiteral("OnboardingView"));
    m_permissionChecker->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->addWidget(new PageHeader(QStringLiteral("OnboardingView"), QStringLiteral("stand-in"), this));
    column->addStretch(1);
    auto *done = new KitButton(KitButton::Style::filled, L("onboarding.standin.finish"), this);
    done->setObjectName(QStringLiteral("onboardingFinish"));
    column->addWidget(done, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(done, &QAbstractButton::clicked, this, &OnboardingView::finish);
}

void OnboardingView::finish()
{
    m_appState.defaults().setBool(QStringLiteral("hasCompletedOnboarding"), true);
    if (m_callbacks.onComplete)
        m_callbacks.onComplete();
}
