// Every text key and symbol the voice input page and the phone sheet use has its entries.
#include "UI/Common/SymbolIcon.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// All keys of one language's tables, merged as the lookup merges them.
QSet<QString> keysOf(const QString &language)
{
    // Being a set, a key that appears in several JSON files of the same language counts once; a
    // language folder with no JSON files gives an empty set, and every key then fails for that
    // language.
    QSet<QString> keys;
    // The ":/" prefix reads from the Qt resource system, so the tables are checked as they are
    // built into the binary and not as they sit on disk.
    const QDir dir(QStringLiteral(":/l10n/") + language + QStringLiteral(".lproj"));
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        // A file that cannot be opened is skipped without failing, so its keys show up below as
        // missing.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Only top-level keys are collected; malformed JSON yields a null document whose object is
        // empty, so a broken file adds no keys.
        for (const QString &key : QJsonDocument::fromJson(file.readAll()).object().keys())
            keys.insert(key);
    }
    return keys;
}

TEST(VoiceInputTables, EveryKeyHasAnEnglishAndAChineseText)
{
    // Some keys are the displayed text itself or a format string; they are matched byte for byte
    // after UTF-8 decoding, so the tables must hold them exactly.
    const char *keys[] = {
        // The page.
        "voicetype.title", "voicetype.subtitle", "voicetype.tagline", "voicetype.cumulative", "voicetype.saved",
        "voicetype.unit.minutes", "usage.details.entry", "plan.free", "plan.basic", "plan.pro",
        "voicetype.mode.default_badge", "voicetype.mode.active_badge", "voicetype.mode.polish.blurb",
        "voicetype.mode.polish.demo_src", "voicetype.mode.polish.demo_out", "voicetype.mode.direct.blurb",
        "voicetype.mode.direct.demo_src", "voicetype.mode.translate.blurb", "voicetype.mode.translate.demo_src",
        "voicetype.mode.translate.demo_out", "voicetype.hotkey.title", "voicetype.hotkey.help",
        "voicetype.hotkey.record", "voicetype.hotkey.cycle", "voicetype.hotkey.unset",
        "voicetype.hotkey.unset_optional", "voicetype.hotkey.set", "voicetype.hotkey.change",
        "voicetype.privacy.title", "voicetype.privacy.body",
        // The phone sheet.
        "绑定手机号", "将手机号绑定到当前账户。下次也可以用手机号 + 短信验证码登录。", "+86", "仅限中国大陆手机号",
        "验证码", "发送验证码", "%llds", "确认绑定", "绑定中...", "手机号已经注册过 Talwen",
        "该手机号已经注册过 Talwen，您无法 link 已经注册过的手机号。", "知道了", "关闭",
        "settings.account.not_signed_in",
    };
    // Each key is checked in both languages, and the failure message names the language, so a key
    // missing from only one table is easy to tell apart.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        const QSet<QString> present = keysOf(language);
        for (const char *key : keys)
            EXPECT_TRUE(present.contains(QString::fromUtf8(key))) << language.toStdString() << ": " << key;
    }
}

TEST(VoiceInputTables, EverySymbolIsKnownAndDrawn)
{
    // Each symbol must pass three checks: it is known by name, its resource file exists, and
    // drawing it at 18 pixels gives a non-null image.
    for (const char *symbol : {"sparkles", "mic.fill", "chart.bar.doc.horizontal", "chevron.right", "arrow.down",
                               "lock.shield.fill", "xmark.circle.fill"}) {
        const QString name = QString::fromUtf8(symbol);
        EXPECT_TRUE(SymbolIcon::isKnown(name)) << symbol;
        EXPECT_TRUE(QFile::exists(SymbolIcon::resourcePath(name))) << symbol;
        EXPECT_FALSE(SymbolIcon::pixmap(name, 18, Qt::black).toImage().isNull()) << symbol;
    }
}

} // namespace
