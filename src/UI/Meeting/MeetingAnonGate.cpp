/*
 * Builds the signed-out gate for the meeting page: a symbol, a title and a body text above a
 * filled sign-in button, all centred in one column. The constructor moves the sign-in callback
 * into the button's click handler, so the widget keeps no copy of it of its own.
 */
#include "UI/Meeting/MeetingAnonGate.h"

#include "UI/Common/KitButton.h"
#include "UI/Common/Theme.h"
#include "UI/Meeting/MeetingWidgets.h"
#include "Utilities/L10n.h"

#include <QLabel>
#include <QVBoxLayout>

MeetingAnonGate::MeetingAnonGate(std::function<void()> onSignIn, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("meetingAnonGate"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    // This stretch and the one after the button both have factor 1, so they share the spare height
    // equally and hold the texts and button in the vertical middle.
    column->addStretch(1);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(12);
    texts->addWidget(new SymbolView(QStringLiteral("person.crop.circle.badge.checkmark"), 44, Theme::primary(), this), 0,
                     Qt::AlignHCenter);
    auto *title = Theme::label(L("meeting.anon_gate.title"), Theme::font(18, QFont::DemiBold), Theme::onSurface(), this, true);
    title->setAlignment(Qt::AlignHCenter);
    texts->addWidget(title);
    auto *body = Theme::label(L("meeting.anon_gate.body"), Theme::bodySm(), Theme::onSurfaceMuted(), this, true);
    body->setAlignment(Qt::AlignHCenter);
    body->setContentsMargins(24, 0, 24, 0);
    texts->addWidget(body);
    column->addLayout(texts);

    auto *signIn = new KitButton(KitButton::Style::filled, L("meeting.anon_gate.signin"), this);
    signIn->setObjectName(QStringLiteral("anonGateSignIn"));
    signIn->setFont(Theme::font(14, QFont::DemiBold));
    signIn->setPadding(QMargins(32, 10, 32, 10));
    signIn->setCornerRadius(8);
    signIn->setTint(Theme::primary());
    m_signIn = signIn;
    column->addWidget(signIn, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(signIn, &QAbstractButton::clicked, this, [onSignIn = std::move(onSignIn)] {
        // An empty callback is allowed: the click then does nothing.
        if (onSignIn)
            onSignIn();
    });
}
