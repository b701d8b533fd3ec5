#include "UI/Main/Pages/DictionaryPage.h"

#include "UI/Common/PageHeader.h"
#include "UI/Common/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

DictionaryPage::DictionaryPage(AppState &, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DictionaryPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PageHeader(QStringLiteral("DictionaryPage"), QStringLiteral("stand-in"), this));
    column->addStretch(1);
}
