/*
 * Builds two alternative contents in one layout: the signed-in details and the sign-in prompt.
 * refresh shows exactly one of them and fills the signed-in part from AppState, AuthManager and
 * AuthSession. The constructor connects every relevant change signal of those three objects to
 * refresh, so any change redraws the whole card. Clicks are only re-emitted as the card's own
 * signals; the card acts on none of them.
 */
#include "UI/Main/Pages/Settings/AccountCard.h"

#include "App/AppState.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "UI/Common/AccountText.h"
#include "UI/Common/HoverRow.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/LetterAvatar.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/Settings/SettingsPresentation.h"
#include "UI/Main/Pages/Settings/SettingsWidgets.h"
#include "Utilities/L10n.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace P = SettingsPresentation;
namespace W = SettingsWidgets;

AccountCard::AccountCard(AppState &appState, AuthManager &authManager, AuthSession &authSession, QWidget *parent)
    : QWidget(parent), m_appState(appState), m_authManager(authManager), m_authSession(authSession)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // Both contents must be built before refresh runs, because refresh dereferences every member
    // widget without checks.
    m_signedIn = buildSignedIn();
    m_signedOut = buildSignedOut();
    stack->addWidget(m_signedIn);
    stack->addWidget(m_signedOut);

    // Three AppState signals share the same slot, so they are connected in one loop.
    for (auto signal : {&AppState::isAuthenticatedChanged, &AppState::userPlanChanged, &AppState::userQuotaChanged})
        connect(&appState, signal, this, &AccountCard::refresh);
    connect(&authManager, &AuthManager::effectiveDisplayNameChanged, this, &AccountCard::refresh);
    connect(&authManager, &AuthManager::emailChanged, this, &AccountCard::refresh);
    connect(&authSession, &AuthSession::isSignedInChanged, this, &AccountCard::refresh);
    connect(&authSession, &AuthSession::linkedIdentitiesChanged, this, &AccountCard::refresh);
    // The first refresh sets visibility and texts. Without it, both contents would show together
    // until the first signal arrived.
    refresh();
}

// These getters live here rather than inline in the header. KitButton and HoverRow are only
// forward-declared there, and converting them to QAbstractButton needs complete types.
QAbstractButton *AccountCard::editNameButton() const { return m_edit; }
QAbstractButton *AccountCard::planButton() const { return m_plan; }
QAbstractButton *AccountCard::usageRow() const { return m_usage; }
QAbstractButton *AccountCard::manageRow() const { return m_manage; }
QAbstractButton *AccountCard::signInButton() const { return m_signIn; }

// Builds a clickable entry row: an icon, the title, a stretch, then a chevron pushed to the right
// edge. The title also serves as the accessible name.
HoverRow *AccountCard::buildEntryRow(const QString &symbol, const QString &title)
{
    auto *row = new HoverRow(m_signedIn);
    row->setFillColor(Theme::surfaceContainer());
    row->setOpacities(0, 0.6);
    row->rowLayout()->setSpacing(12);
    row->rowLayout()->setContentsMargins(0, 4, 0, 4);
    QLabel *icon = W::symbol(symbol, 14, Theme::primary(), row);
    // A fixed, centred icon column keeps the titles of different rows aligned whatever the icon's
    // width.
    icon->setFixedWidth(22);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);
    row->addWidget(Theme::label(title, Theme::font(13, QFont::Medium), Theme::onSurface(), row));
    row->rowLayout()->addStretch(1);
    row->addWidget(W::symbol(QStringLiteral("chevron.right"), 11, Theme::onSurfaceMuted(), row));
    row->setAccessibleName(title);
    return row;
}

QWidget *AccountCard::buildSignedIn()
{
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("accountSignedIn"));
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_avatar = new LetterAvatar(44, content);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    // The name, identifier and providers labels start empty; refresh fills them.
    m_name = Theme::label(QString(), Theme::font(14, QFont::DemiBold), Theme::onSurface(), content);
    m_name->setObjectName(QStringLiteral("accountName"));
    nameLine->addWidget(m_name);
    m_edit = new KitButton(KitButton::Style::borderless, QString(), content);
    m_edit->setObjectName(QStringLiteral("accountEditName"));
    m_edit->setSymbol(QStringLiteral("pencil"), 11);
    m_edit->setTint(Theme::onSurfaceMuted());
    m_edit->setPadding(QMargins(2, 2, 2, 2));
    m_edit->setToolTip(L("settings.account.edit_name"));
    m_edit->setAccessibleName(L("settings.account.edit_name"));
    nameLine->addWidget(m_edit);
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    m_identifier = Theme::label(QString(), Theme::font(12), Theme::onSurfaceMuted(), content);
    m_identifier->setObjectName(QStringLiteral("accountIdentifier"));
    texts->addWidget(m_identifier);
    auto *providerLine = new QHBoxLayout;
    providerLine->setSpacing(4);
    providerLine->addWidget(W::symbol(QStringLiteral("person.badge.key"), 10, Theme::onSurfaceMuted(), content));
    m_providers = Theme::label(QString(), Theme::font(11), Theme::onSurfaceMuted(), content);
    m_providers->setObjectName(QStringLiteral("accountProviders"));
    providerLine->addWidget(m_providers);
    providerLine->addStretch(1);
    texts->addLayout(providerLine);
    row->addLayout(texts, 1);

    m_plan = new KitButton(KitButton::Style::gradientCapsule, QString(), content);
    m_plan->setObjectName(QStringLiteral("accountPlanBadge"));
    m_plan->setGradient(Theme::primary(), Theme::primaryDark());
    m_plan->setCornerRadius(-1);
    m_plan->setFont(Theme::font(12, QFont::DemiBold));
    m_plan->setPadding(QMargins(12, 7, 12, 7));
    row->addWidget(m_plan, 0, Qt::AlignVCenter);
    stack->addLayout(row);

    const QColor rule = Theme::withAlpha(Theme::outline(), 0.4);
    // The dividers are kept as members so refresh can hide each one together with the row beneath
    // it.
    m_usageDivider = W::divider(rule, 8, content);
    stack->addWidget(m_usageDivider);
    m_usage = buildEntryRow(QStringLiteral("chart.bar.doc.horizontal"), L("usage.details.entry"));
    m_usage->setObjectName(QStringLiteral("accountUsageRow"));
    stack->addWidget(m_usage);
    m_manageDivider = W::divider(rule, 8, content);
    stack->addWidget(m_manageDivider);
    m_manage = buildEntryRow(QStringLiteral("person.badge.key.fill"), P::manageAccountTitle);
    m_manage->setObjectName(QStringLiteral("accountManageRow"));
    stack->addWidget(m_manage);

    // Every click is forwarded as a card signal; the owner decides what it does.
    connect(m_edit, &QAbstractButton::clicked, this, &AccountCard::editNameClicked);
    connect(m_plan, &QAbstractButton::clicked, this, &AccountCard::planClicked);
    connect(m_usage, &QAbstractButton::clicked, this, &AccountCard::usageClicked);
    connect(m_manage, &QAbstractButton::clicked, this, &AccountCard::manageClicked);
    return content;
}

QWidget *AccountCard::buildSignedOut()
{
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("accountSignedOut"));
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(W::symbol(QStringLiteral("person.circle"), 28, Theme::onSurfaceMuted(), content));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(Theme::label(L("settings.account.not_signed_in"), Theme::font(14, QFont::DemiBold), Theme::onSurface(), content));
    texts->addWidget(Theme::label(L("settings.account.not_signed_in_blurb"), Theme::font(11), Theme::onSurfaceMuted(), content, true));
    row->addLayout(texts, 1);
    // The only action of the signed-out content; it just emits signInClicked.
    m_signIn = new KitButton(KitButton::Style::filled, L("settings.account.google_signin"), content);
    m_signIn->setObjectName(QStringLiteral("accountSignIn"));
    m_signIn->setSymbol(QStringLiteral("g.circle.fill"), 13);
    m_signIn->setTint(Theme::primary());
    m_signIn->setFont(Theme::font(13, QFont::Medium));
    row->addWidget(m_signIn, 0, Qt::AlignVCenter);
    connect(m_signIn, &QAbstractButton::clicked, this, &AccountCard::signInClicked);
    return content;
}

void AccountCard::refresh()
{
    // Visibility follows AppState's authentication flag, while the manage row below follows
    // AuthSession's own signed-in flag; the two can disagree.
    const bool signedIn = m_appState.isAuthenticated();
    m_signedIn->setVisible(signedIn);
    m_signedOut->setVisible(!signedIn);
    // While signed out, the hidden labels keep their last texts, because nothing below runs.
    if (!signedIn)
        return;
    const QString name = m_authManager.effectiveDisplayName();
    m_avatar->setLetter(AccountText::avatarLetter(name), 18);
    m_avatar->setPerson(name);
    m_name->setText(name);
    const QList<LinkedIdentity> identities = m_authSession.linkedIdentities();
    // The identifier line is derived from the email and the linked identities together; the
    // providers line from the identities alone.
    m_identifier->setText(P::primaryIdentifierText(m_authManager.email(), identities));
    m_providers->setText(P::signedInProvidersText(identities));

    const P::PlanBadge badge = P::planBadge(m_appState.userPlan());
    m_plan->setText(badge.text);
    m_plan->setSymbol(badge.symbol, 12);
    // The glow effect is created once and reused across refreshes. Installing nullptr makes Qt
    // delete the installed effect once the plan no longer glows.
    if (badge.glow && !m_plan->graphicsEffect()) {
        auto *glow = new QGraphicsDropShadowEffect(m_plan);
        glow->setColor(Theme::withAlpha(Theme::primary(), 0.35));
        glow->setBlurRadius(16);
        glow->setOffset(0, 2);
        m_plan->setGraphicsEffect(glow);
    } else if (!badge.glow && m_plan->graphicsEffect()) {
        m_plan->setGraphicsEffect(nullptr);
    }
    // The new text and symbol change the badge's size hint, so the layout is told to recompute.
    m_plan->updateGeometry();

    const bool usage = P::showsUsageRow(m_appState.userQuota());
    // The divider and the usage row share one flag, so no stray rule is left above a hidden row.
    m_usageDivider->setVisible(usage);
    m_usage->setVisible(usage);
    // Counted as signed in without a token pair: nothing to manage with.
    const bool manage = m_authSession.isSignedIn();
    m_manageDivider->setVisible(manage);
    m_manage->setVisible(manage);
}
