/*
 * Builds the profile popover's content and rebuilds it from scratch whenever what it shows
 * changes: the sign-in state, the plan, the display name, the email, the linked identities or the
 * sign-out confirmation. Signals go through scheduleRebuild, which coalesces them, while
 * setConfirmingSignOut rebuilds at once. Each rebuild replaces m_body inside the fixed-width
 * m_column. Signed out, the body shows a heading and a blurb; signed in, it shows accountInfo, a
 * divider and signOutButton, which is either the plain sign-out button or the confirmation.
 * Confirming runs signOut, which ends by calling m_onClose.
 */
#include "UI/Main/UserProfilePopover.h"

#include "App/AppState.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "UI/Common/SoftDivider.h"
#include "UI/Common/AccountText.h"
#include "UI/Common/ElidedLabel.h"
#include "UI/Common/InlineAlert.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/LetterAvatar.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "Utilities/L10n.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The parent's pixel ratio is read, so the parent must not be null.
QLabel *symbolLabel(const QString &symbol, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(SymbolIcon::pixmap(symbol, size, color, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

} // namespace

UserProfilePopover::UserProfilePopover(AppState &appState, AuthManager &authManager, AuthSession &authSession,
                                       std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_authManager(authManager)
    , m_authSession(authSession)
    , m_onClose(std::move(onClose))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("UserProfilePopover"));
    setFixedWidth(popoverWidth);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(0);
    for (auto signal : {&AppState::isAuthenticatedChanged, &AppState::userPlanChanged})
        connect(&appState, signal, this, &UserProfilePopover::scheduleRebuild);
    connect(&authManager, &AuthManager::effectiveDisplayNameChanged, this, &UserProfilePopover::scheduleRebuild);
    connect(&authManager, &AuthManager::emailChanged, this, &UserProfilePopover::scheduleRebuild);
    connect(&authSession, &AuthSession::linkedIdentitiesChanged, this, &UserProfilePopover::scheduleRebuild);
    // The first build runs at once, so the content has a size before the popover shows it.
    rebuild();
}

void UserProfilePopover::setConfirmingSignOut(bool confirming)
{
    // A repeated value returns early and skips a rebuild that would change nothing.
    if (confirming == m_confirmingSignOut)
        return;
    m_confirmingSignOut = confirming;
    rebuild();
}

QString UserProfilePopover::primaryIdentifier() const
{
    return AccountText::primaryIdentifier(m_authManager.email(), m_authSession.linkedIdentities());
}

QString UserProfilePopover::signedInProvidersText() const
{
    return AccountText::signedInProvidersText(m_authSession.linkedIdentities());
}

void UserProfilePopover::signOut()
{
    // The local sign-out comes first; syncToAppState then pushes the signed-out state into
    // AppState, which schedules a rebuild, and the AuthSession call's result is not used here.
    m_authManager.signOut();
    m_authManager.syncToAppState(m_appState);
    AuthSession::fireAndForgetSignOut();
    // Clearing the confirmation means this content no longer shows the question if it stays on
    // screen.
    setConfirmingSignOut(false);
    if (m_onClose) {
        // The callback is copied before it runs, so it stays alive even if running it destroys
        // this popover along with m_onClose.
        const std::function<void()> close = m_onClose;
        close();
    }
}

void UserProfilePopover::scheduleRebuild()
{
    // Several fields change together on sign-in and sign-out: rebuild once.
    m_rebuild.request();
}

void UserProfilePopover::rebuild()
{
    // A keyboard user who pressed "sign out" (or "cancel") keeps the keyboard in the popover: the
    // new body's first control takes the focus that the old one loses.
    QWidget *focus = QApplication::focusWidget();
    // Focus is checked before the old body is hidden, because hiding the body moves the focus out
    // of it.
    const bool keyboardInside = m_body && focus && m_body->isAncestorOf(focus);
    if (m_body) {
        // The old body is hidden now but deleted later, because the click that led here may still
        // be running inside one of its buttons.
        m_body->hide();
        m_body->deleteLater();
    }
    // The popover is named by whom it shows.
    setAccessibleName(m_appState.isAuthenticated() ? m_authManager.effectiveDisplayName() : L("sidebar.profile.not_signed_in"));
    // m_body is replaced before accountInfo and signOutButton run, because both parent their
    // widgets to it.
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    if (!m_appState.isAuthenticated()) {
        column->setSpacing(6);
        column->addWidget(Theme::label(L("sidebar.profile.not_signed_in"), Theme::font(13, QFont::DemiBold), Theme::onSurface(), m_body));
        column->addWidget(Theme::label(L("sidebar.profile.signin_blurb"), Theme::bodySm(), Theme::onSurfaceMuted(), m_body, true));
    } else {
        column->setSpacing(12);
        column->addWidget(accountInfo());
        column->addWidget(new SoftDivider(Theme::withAlpha(Theme::outlineVariant(), 0.4), m_body));
        column->addWidget(signOutButton());
    }
    m_column->addWidget(m_body);
    if (keyboardInside) {
        // These names match the setObjectName calls in signOutButton: while confirming, the cancel
        // button comes first; otherwise the sign-out button does.
        const char *first = m_confirmingSignOut ? "signOutCancel" : "signOut";
        if (auto *control = m_body->findChild<QWidget *>(QString::fromLatin1(first))) {
            // The body is shown here rather than waiting for the layout, so the control is visible
            // when it takes the focus.
            m_body->show();
            control->setFocus(Qt::OtherFocusReason);
        }
    }
    // The width stays fixed but the height follows the body, for example when the two-button
    // confirmation replaces the single button; a separate visible window around this widget is
    // resized as well.
    adjustSize();
    if (QWidget *popup = window(); popup != this && popup->isVisible())
        popup->adjustSize();
}

QWidget *UserProfilePopover::accountInfo()
{
    // Everything here is parented to info, and info to m_body, so the next rebuild deletes it all
    // with the body.
    auto *info = new QWidget(m_body);
    info->setObjectName(QStringLiteral("accountInfo"));
    auto *column = new QVBoxLayout(info);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *identity = new QHBoxLayout;
    identity->setSpacing(10);
    auto *avatar = new LetterAvatar(38, info);
    avatar->setLetter(AccountText::avatarLetter(m_authManager.effectiveDisplayName()), 16);
    avatar->setPerson(m_authManager.effectiveDisplayName());
    identity->addWidget(avatar);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    // Name and address on one line each, cut at their end when long: the popover keeps its width.
    auto *name = new ElidedLabel(Theme::font(14, QFont::DemiBold), Theme::onSurface(), info);
    name->setText(m_authManager.effectiveDisplayName());
    name->setObjectName(QStringLiteral("profileName"));
    auto *identifier = new ElidedLabel(Theme::font(11), Theme::onSurfaceMuted(), info);
    identifier->setText(primaryIdentifier());
    identifier->setObjectName(QStringLiteral("profileIdentifier"));
    names->addWidget(name);
    names->addWidget(identifier);
    identity->addLayout(names, 1);
    column->addLayout(identity);

    auto *methods = new QHBoxLayout;
    methods->setSpacing(6);
    methods->addWidget(symbolLabel(QStringLiteral("person.badge.key"), 10, Theme::onSurfaceMuted(), info));
    auto *providers = Theme::label(signedInProvidersText(), Theme::font(11), Theme::onSurfaceMuted(), info, true);
    providers->setObjectName(QStringLiteral("profileProviders"));
    methods->addWidget(providers, 1);
    column->addLayout(methods);

    auto *plan = new QHBoxLayout;
    plan->setSpacing(6);
    plan->addWidget(symbolLabel(QStringLiteral("star.fill"), 10, Theme::primary(), info));
    // No separator is added here, so any space or colon must be part of the prefix text.
    auto *planText = Theme::label(L("sidebar.profile.plan_prefix") + AccountText::planName(m_appState.userPlan()),
                                  Theme::font(11), Theme::onSurface(), info);
    planText->setObjectName(QStringLiteral("profilePlan"));
    plan->addWidget(planText, 1);
    column->addLayout(plan);
    return info;
}

QWidget *UserProfilePopover::signOutButton()
{
    // There are two states: the plain button, whose click only asks for confirmation, and the
    // alert holding the question and its two answers.
    if (!m_confirmingSignOut) {
        auto *button = new KitButton(KitButton::Style::filled, L("sidebar.profile.signout"), m_body);
        button->setObjectName(QStringLiteral("signOut"));
        button->setTint(Theme::withAlpha(Theme::errorContainer(), 0.4));
        button->setTextColor(Theme::error());
        button->setSymbol(QStringLiteral("rectangle.portrait.and.arrow.right"), 11);
        button->setFont(Theme::font(12, QFont::Medium));
        button->setFillsWidth(true);
        connect(button, &QAbstractButton::clicked, this, [this] { setConfirmingSignOut(true); });
        return button;
    }
    // An alert named by its question and holding its two answers.
    auto *confirm = new InlineAlert(L("sidebar.profile.signout_confirm"), m_body);
    confirm->setObjectName(QStringLiteral("signOutConfirmation"));
    auto *column = new QVBoxLayout(confirm);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *question = Theme::label(L("sidebar.profile.signout_confirm"), Theme::font(12), Theme::onSurface(), confirm, true);
    question->setAlignment(Qt::AlignHCenter);
    column->addWidget(question);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *cancel = new KitButton(KitButton::Style::outlined, L("sidebar.profile.cancel"), confirm);
    cancel->setObjectName(QStringLiteral("signOutCancel"));
    cancel->setTint(Theme::outlineVariant());
    cancel->setTextColor(Theme::onSurface());
    cancel->setFont(Theme::font(12));
    cancel->setPadding(QMargins(10, 4, 10, 4));
    cancel->setFillsWidth(true);
    auto *action = new KitButton(KitButton::Style::filled, L("sidebar.profile.signout_action"), confirm);
    action->setObjectName(QStringLiteral("signOutConfirm"));
    action->setTint(Theme::error());
    action->setFont(Theme::font(12, QFont::Medium));
    action->setPadding(QMargins(10, 4, 10, 4));
    action->setFillsWidth(true);
    row->addWidget(cancel, 1);
    row->addWidget(action, 1);
    column->addLayout(row);
    // Cancel only clears the confirmation; the rebuild brings back the plain button and gives it
    // the focus if the keyboard was inside.
    connect(cancel, &QAbstractButton::clicked, this, [this] { setConfirmingSignOut(false); });
    // The rebuilds these cause remove the buttons with deleteLater, so they may run in the click.
    connect(action, &QAbstractButton::clicked, this, &UserProfilePopover::signOut);
    return confirm;
}
