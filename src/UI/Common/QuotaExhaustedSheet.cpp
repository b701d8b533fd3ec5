/*
 * Builds the sheet as one centred column: the clock symbol, then the title and detail text looked
 * up through L() with the keys for the bucket, then the upgrade and later buttons stacked under
 * each other. Everything is laid out once in the constructor and nothing changes afterwards. The
 * two buttons only forward their clicks to the callbacks the presenter passed in.
 */
#include "UI/Common/QuotaExhaustedSheet.h"

#include "UI/Common/GradientSymbol.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/Theme.h"
#include "Utilities/L10n.h"

#include <QLabel>
#include <QVBoxLayout>

// Only QuotaBucket::meeting gets the meeting keys; every other bucket value gets the voice keys.
QString QuotaExhaustedSheet::titleKey(QuotaBucket bucket)
{
    return bucket == QuotaBucket::meeting ? QStringLiteral("quota.exhausted.meeting.title")
                                          : QStringLiteral("quota.exhausted.voice.title");
}

QString QuotaExhaustedSheet::detailKey(QuotaBucket bucket)
{
    return bucket == QuotaBucket::meeting ? QStringLiteral("quota.exhausted.meeting.detail")
                                          : QStringLiteral("quota.exhausted.voice.detail");
}

QuotaExhaustedSheet::QuotaExhaustedSheet(QuotaBucket bucket, std::function<void()> onUpgrade, std::function<void()> onDismiss,
                                         QWidget *parent)
    : QWidget(parent)
    , m_bucket(bucket)
{
    setObjectName(QStringLiteral("QuotaExhaustedSheet"));
    auto *column = new QVBoxLayout(this);
    // No side margins here: the text block and the button block each set their own side insets (16
    // and 24), so the buttons sit narrower than the text.
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(16);

    // primaryDark is the same colour as primary today; the gradient stays so the two can part.
    auto *symbol = new GradientSymbol(QStringLiteral("clock.badge.exclamationmark.fill"), 40, Theme::primary(),
                                      Theme::primaryDark(), this);
    symbol->setObjectName(QStringLiteral("quotaSheetSymbol"));
    column->addWidget(symbol, 0, Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->setContentsMargins(16, 0, 16, 0);
    // The title and detail both follow the bucket, so a meeting sheet reads the meeting title key
    // and the meeting detail key, never a mix of the two.
    m_title = Theme::label(L(titleKey(bucket)), Theme::font(17, QFont::DemiBold), Theme::onSurface(), this, true);
    m_title->setObjectName(QStringLiteral("quotaSheetTitle"));
    m_title->setAlignment(Qt::AlignHCenter);
    m_detail = Theme::label(L(detailKey(bucket)), Theme::font(13), Theme::onSurfaceMuted(), this, true);
    m_detail->setObjectName(QStringLiteral("quotaSheetDetail"));
    m_detail->setAlignment(Qt::AlignHCenter);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    column->addLayout(texts);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    buttons->setContentsMargins(24, 0, 24, 0);
    // The upgrade button is the prominent action, 36 high with the gradient; the later button is
    // borderless, muted and 32 high. Both fill the width of their block.
    m_upgrade = new KitButton(KitButton::Style::gradientCapsule, L("quota.exhausted.cta.upgrade"), this);
    m_upgrade->setObjectName(QStringLiteral("quotaSheetUpgrade"));
    m_upgrade->setGradient(Theme::primary(), Theme::primaryDark());
    m_upgrade->setCornerRadius(16);
    m_upgrade->setFont(Theme::font(14, QFont::DemiBold));
    m_upgrade->setFillsWidth(true);
    m_upgrade->setFixedHeight(36);
    m_later = new KitButton(KitButton::Style::borderless, L("quota.exhausted.cta.later"), this);
    m_later->setObjectName(QStringLiteral("quotaSheetLater"));
    m_later->setFont(Theme::font(13));
    m_later->setTint(Theme::onSurfaceMuted());
    m_later->setFillsWidth(true);
    m_later->setFixedHeight(32);
    buttons->addWidget(m_upgrade);
    buttons->addWidget(m_later);
    column->addLayout(buttons);

    // Each lambda holds its own copy of the callback and checks it first, so an empty
    // std::function makes that button do nothing rather than throw std::bad_function_call.
    connect(m_upgrade, &QAbstractButton::clicked, this, [onUpgrade] { if (onUpgrade) onUpgrade(); });
    connect(m_later, &QAbstractButton::clicked, this, [onDismiss] { if (onDismiss) onDismiss(); });
}
