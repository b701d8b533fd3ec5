#include "UI/Main/Pages/AIOutboundPage.h"

#include "UI/Common/PageHeader.h"
#include "UI/Common/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

AIOutboundPage::AIOutboundPage(AppState &, SessionController &, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AIOutboundPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PageHeader(QStringLiteral("AIOutboundPage"), QStringLiteral("stand-in"), this));
    column->addStretch(1);
}
