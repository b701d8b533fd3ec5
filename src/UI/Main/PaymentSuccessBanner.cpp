/*
 * Shows one Banner with a check-mark look in the primary colour and the caller's message as its
 * title. The banner sits in a margin-free column, so it fills this widget, and its close button
 * reports through the optional callback.
 */
#include "UI/Main/PaymentSuccessBanner.h"

#include "UI/Common/Banner.h"
#include "UI/Common/Theme.h"

#include <QVBoxLayout>

PaymentSuccessBanner::PaymentSuccessBanner(const QString &message, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PaymentSuccessBanner"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_banner = new Banner(Banner::Look{QStringLiteral("checkmark.circle.fill"), Theme::primary(),
                                       Theme::withAlpha(Theme::primary(), 0.10), Theme::withAlpha(Theme::primary(), 0.35)},
                          this);
    m_banner->setTitle(message);
    layout->addWidget(m_banner);
    // An empty onClose is allowed because the lambda tests it first, so a close click then does
    // nothing.
    connect(m_banner, &Banner::closeClicked, this, [onClose] { if (onClose) onClose(); });
}
