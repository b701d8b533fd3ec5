/*
 * Lays out the Pro offer as one centred column: a lock symbol, the title, the body and three perk
 * rows from fixed localisation keys. A stretch follows, then two full-width buttons at the bottom.
 * proPerk builds each perk row and can also be used on its own; symbolLabel turns a named symbol
 * into a fixed-size pixmap label. The buttons forward their clicks to the constructor's callbacks,
 * and either callback may be empty.
 */
#include "UI/Main/ProUpgradePromptView.h"

#include "UI/Common/KitButton.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The symbol is rendered at the parent's device pixel ratio so it stays sharp on high-density
// screens; the parent is dereferenced, so it must not be null.
QLabel *symbolLabel(const QString &symbol, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(SymbolIcon::pixmap(symbol, size, color, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

} // namespace

QWidget *ProUpgradePromptView::proPerk(const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("proPerk"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *mark = new QWidget(row);
    auto *markLayout = new QVBoxLayout(mark);
    // The mark is pushed down 2 pixels and aligned to the top of the row, so it stays beside the
    // first line when the text wraps onto several.
    markLayout->setContentsMargins(0, 2, 0, 0);
    markLayout->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), 12, Theme::primary(), mark));
    layout->addWidget(mark, 0, Qt::AlignTop);
    auto *label = Theme::label(text, Theme::font(12), Theme::onSurface(), row, true);
    label->setObjectName(QStringLiteral("proPerkText"));
    // Stretch 1 gives the text all the width left after the mark, and the text wraps within that
    // width.
    layout->addWidget(label, 1);
    return row;
}

ProUpgradePromptView::ProUpgradePromptView(std::function<void()> onUpgrade, std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ProUpgradePromptView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(24);

    column->addWidget(symbolLabel(QStringLiteral("lock.fill"), 36, Theme::primary(), this), 0, Qt::AlignHCenter);

    auto *title = Theme::label(L("topup.pro_only.title"), Theme::font(17, QFont::DemiBold), Theme::onSurface(), this, true);
    title->setObjectName(QStringLiteral("proPromptTitle"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);

    auto *body = Theme::label(L("topup.pro_only.body"), Theme::font(12), Theme::onSurfaceMuted(), this, true);
    body->setObjectName(QStringLiteral("proPromptBody"));
    body->setAlignment(Qt::AlignHCenter);
    body->setContentsMargins(24, 0, 24, 0);
    column->addWidget(body);

    auto *perks = new QVBoxLayout;
    perks->setContentsMargins(24, 0, 24, 0);
    perks->setSpacing(6);
    for (const char *key : {"topup.pro_only.perk.voice", "topup.pro_only.perk.meeting", "topup.pro_only.perk.topup"})
        perks->addWidget(proPerk(L(key), this));
    column->addLayout(perks);

    // The stretch takes any extra height, so the buttons stay at the bottom of the sheet and the
    // perks stay close to the body.
    column->addStretch(1);

    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(24, 0, 24, 0);
    buttons->setSpacing(8);
    m_upgrade = new KitButton(KitButton::Style::filled, L("topup.pro_only.upgrade"), this);
    m_upgrade->setObjectName(QStringLiteral("proPromptUpgrade"));
    m_upgrade->setFont(Theme::font(14, QFont::DemiBold));
    m_upgrade->setPadding(QMargins(14, 11, 14, 11));
    m_upgrade->setCornerRadius(8);
    m_upgrade->setFillsWidth(true);
    m_cancel = new KitButton(KitButton::Style::borderless, L("topup.pro_only.cancel"), this);
    m_cancel->setObjectName(QStringLiteral("proPromptCancel"));
    m_cancel->setFont(Theme::font(13));
    m_cancel->setTint(Theme::onSurfaceMuted());
    m_cancel->setPadding(QMargins(4, 8, 4, 8));
    m_cancel->setFillsWidth(true);
    buttons->addWidget(m_upgrade);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);

    // Empty callbacks are allowed; each lambda tests its callback before calling it.
    connect(m_upgrade, &QAbstractButton::clicked, this, [onUpgrade] { if (onUpgrade) onUpgrade(); });
    connect(m_cancel, &QAbstractButton::clicked, this, [onCancel] { if (onCancel) onCancel(); });
}
