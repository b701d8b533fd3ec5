#include "UI/Main/Pages/VoiceInputPage.h"

#include "UI/Common/PageHeader.h"
#include "UI/Common/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

VoiceInputPage::VoiceInputPage(AppState &, SessionController &, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VoiceInputPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PageHeader(QStringLiteral("VoiceInputPage"), QStringLiteral("stand-in"), this));
    column->addStretch(1);
}
