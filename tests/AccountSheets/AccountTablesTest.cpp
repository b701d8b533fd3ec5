// Every text key and symbol of the account sheets, banners and top-up window has its entries, and
// each key is defined by one table only, so that no other area's file can silently replace it.
#include "UI/Common/SymbolIcon.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Key → how many of the language's files define it.
QHash<QString, int> definitionsOf(const QString &language)
{
    // Only non-empty string values count as definitions. An unreadable file is skipped, and a file
    // that is not a JSON object adds nothing.
    QHash<QString, int> counts;
    const QDir dir(QStringLiteral(":/l10n/") + language + QStringLiteral(".lproj"));
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (it.value().isString() && !it.value().toString().isEmpty())
                ++counts[it.key()];
    }
    return counts;
}

TEST(AccountTables, EveryKeyHasOneEnglishAndOneChineseText)
{
    // These keys span the banners, the Pro prompt, the quota sheet, the usage sheet and the top-up
    // window.
    const char *keys[] = {
        // Banners.
        "migration.banner.title", "migration.banner.body",
        // The Pro prompt.
        "topup.pro_only.title", "topup.pro_only.body", "topup.pro_only.perk.voice", "topup.pro_only.perk.meeting",
        "topup.pro_only.perk.topup", "topup.pro_only.upgrade", "topup.pro_only.cancel",
        // The quota sheet.
        "quota.exhausted.voice.title", "quota.exhausted.voice.detail", "quota.exhausted.meeting.title",
        "quota.exhausted.meeting.detail", "quota.exhausted.cta.upgrade", "quota.exhausted.cta.later",
        // The usage sheet.
        "usage.details.title", "plan.free", "plan.basic", "plan.pro", "quota.bucket.not_loaded", "quota.voice.title",
        "quota.meeting.title", "usage.details.used", "usage.details.total", "usage.details.remaining",
        "usage.details.unlimited", "usage.details.invite_reward", "usage.details.bonus", "usage.details.minutes_format",
        "usage.details.cta.upgrade", "usage.details.cta.buy_topup",
        // The top-up window.
        "topup.title", "topup.meeting.title", "topup.pack.lite.name", "topup.pack.large.name", "topup.pack.minutes",
        "topup.note.never_expires", "topup.note.priority", "topup.purchase", "pricing.recommended",
    };
    for (const char *language : {"en", "zh-Hans"}) {
        const QHash<QString, int> definitions = definitionsOf(QString::fromLatin1(language));
        // value() gives 0 for a missing key, so expecting exactly 1 catches both a missing key and
        // a duplicate. The two keys in the next loop must be defined by no file in either
        // language.
        for (const char *key : keys)
            EXPECT_EQ(definitions.value(QString::fromLatin1(key)), 1) << language << " " << key;
        // The stand-in window's keys are gone.
        for (const char *gone : {"topup.window.title", "topup.buy"})
            EXPECT_FALSE(definitions.contains(QString::fromLatin1(gone))) << language << " " << gone;
    }
}

TEST(AccountTables, FormatsTakeOneNumber)
{
    for (const char *language : {"en", "zh-Hans"}) {
        // The two format keys must live in account.json itself, since only that file is read.
        QFile file(QStringLiteral(":/l10n/") + QString::fromLatin1(language) + QStringLiteral(".lproj/account.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language;
        const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
        // Exactly one "%d" per text: none or two fail, and other placeholders are not counted.
        for (const char *key : {"usage.details.minutes_format", "topup.pack.minutes"})
            EXPECT_EQ(table.value(QString::fromLatin1(key)).toString().count(QStringLiteral("%d")), 1) << language << " " << key;
    }
}

TEST(AccountTables, EverySymbolIsDrawn)
{
    // Each symbol must be known, have an existing resource file, and render a non-null 16-pixel
    // pixmap.
    for (const char *symbol : {"checkmark.circle.fill", "sparkles", "xmark.circle.fill", "lock.fill",
                               "clock.badge.exclamationmark.fill", "keyboard", "captions.bubble",
                               "exclamationmark.triangle.fill", "plus.app.fill", "largecircle.fill.circle", "circle"}) {
        const QString name = QString::fromLatin1(symbol);
        EXPECT_TRUE(SymbolIcon::isKnown(name)) << symbol;
        EXPECT_TRUE(QFile::exists(SymbolIcon::resourcePath(name))) << symbol;
        EXPECT_FALSE(SymbolIcon::pixmap(name, 16, Qt::black).toImage().isNull()) << symbol;
    }
}

} // namespace
