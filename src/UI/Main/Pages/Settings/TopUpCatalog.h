#pragma once
#include "UI/Main/Pages/Settings/TopUpPack.h"

#include <QList>
#include <QString>

// The meeting-minute packs on sale, in the order the top-up window lists them.
namespace TopUpCatalog {

const QList<TopUpPack> &packs();

// The pack a new window starts on: the first recommended one, else the smallest pack's id.
QString initialSelection(const QList<TopUpPack> &packs);

} // namespace TopUpCatalog
