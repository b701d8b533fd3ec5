/*
 * Builds the usage details sheet as one padded vertical column: a bold title and a muted note at
 * the top, then a stretch, then a right-aligned outlined Close button that calls the onDismiss
 * callback given at construction.
 */
#include "UI/Settings/UsageDetailsView.h"

#include "UI/Common/KitButton.h"
#include "UI/Common/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

UsageDetailsView::UsageDetailsView(AppState &, SessionController &, std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("UsageDetailsView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(Theme::label(QStringLiteral("UsageDetailsView"), Theme::font(17, QFont::DemiBold), Theme::onSurface(), this));
    column->addWidget(Theme::label(QStringLiteral("stand-in"), Theme::font(12), Theme::onSurfaceMuted(), this));
    // The stretch takes up all spare height, so the Close button stays at the bottom edge whatever
    // size the sheet is given.
    column->addStretch(1);
    auto *close = new KitButton(KitButton::Style::outlined, QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("usageDetailsClose"));
    column->addWidget(close, 0, Qt::AlignRight);
    // The callback is captured by value and tested before the call, so an empty std::function
    // makes Close do nothing.
    connect(close, &QAbstractButton::clicked, this, [onDismiss] { if (onDismiss) onDismiss(); });
}
