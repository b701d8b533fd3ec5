/*
 * Holds the fixed pack list in a function-local static that is built on the first call. It also
 * picks the starting selection: the first recommended pack, or the lite pack's id when no pack is
 * recommended.
 */
#include "UI/Main/Pages/Settings/TopUpCatalog.h"

namespace {
const QString litePack = QStringLiteral("com.talwen.topup.meeting.450min");
}

const QList<TopUpPack> &TopUpCatalog::packs()
{
    static const QList<TopUpPack> list{
        {litePack, QStringLiteral("topup.pack.lite.name"), 450, QStringLiteral("$4.99"), false},
        {QStringLiteral("com.talwen.topup.meeting.1200min"), QStringLiteral("topup.pack.large.name"), 1200,
         QStringLiteral("$9.99"), true},
    };
    return list;
}

QString TopUpCatalog::initialSelection(const QList<TopUpPack> &packs)
{
    for (const TopUpPack &pack : packs)
        if (pack.recommended)
            return pack.productId;
    return litePack;
}
