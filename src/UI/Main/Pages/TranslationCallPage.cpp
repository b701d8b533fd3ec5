#include "UI/Main/Pages/TranslationCallPage.h"

#include "UI/Common/PageHeader.h"
#include "UI/Common/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

TranslationCallPage::TranslationCallPage(AppState &, SessionController &, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TranslationCallPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PageHeader(QStringLiteral("TranslationCallPage"), QStringLiteral("stand-in"), this));
    column->addStretch(1);
}
