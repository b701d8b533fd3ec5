#include "UI/Main/Pages/MeetingPage.h"

#include "UI/Common/PageHeader.h"
#include "UI/Common/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

MeetingPage::MeetingPage(AppState &, SessionController &, AuthSession &, AuthManager &, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MeetingPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PageHeader(QStringLiteral("MeetingPage"), QStringLiteral("stand-in"), this));
    column->addStretch(1);
}
