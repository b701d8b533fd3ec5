// What the task detail's bodies show, as plain functions of a task: plan and brief rows, language
// names, the dial time, the phone filter, and the outcome cards' texts.
#include "AICallPage/AICallPageSupport.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"
#include "Utilities/L10n.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonObject>

#include <limits>

namespace ai_call_page {
namespace {

using namespace TaskDetailTexts;

QStringList labelsOf(const QList<DetailRow> &rows)
{
    QStringList labels;
    for (const DetailRow &row : rows)
        labels << row.labelKey;
    return labels;
}

// The plan is replaced by an empty one, so every field not passed is absent rather than makeTask's
// value.
OutboundTask planned(std::optional<QString> target, std::optional<QString> objective, std::optional<QString> goal,
                     std::optional<QString> language, std::optional<QString> context)
{
    OutboundTask task = makeTask(QStringLiteral("Call the practice"), Status::pending);
    task.plan = OutboundPlan{};
    task.plan->target = std::move(target);
    task.plan->objective = std::move(objective);
    task.plan->goal = std::move(goal);
    task.plan->language = std::move(language);
    task.plan->context = std::move(context);
    return task;
}

TEST(BodyTexts, PlanRows)
{
    OutboundTask bare = makeTask(QStringLiteral("t"), Status::pending);
    bare.plan.reset();
    EXPECT_TRUE(planRows(bare).isEmpty());

    // No context: three rows, the third still followed by a divider.
    const QList<DetailRow> three = planRows(planned("Dr. Weber", "Book", std::nullopt, "en", std::nullopt));
    // Labels are the untranslated keys; the language shows as its code upper-cased ("en" → "EN"),
    // and the third field, isLast, is false on every row.
    EXPECT_EQ(three, (QList<DetailRow>{{"致电对象", "Dr. Weber", false}, {"任务目标", "Book", false}, {"通话语言", "EN", false}}));
    // With context only the remarks close the card.
    EXPECT_EQ(planRows(planned(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Ring twice")),
              (QList<DetailRow>{{"备注", "Ring twice", true}}));
    // The goal stands in for an absent objective only; a present but empty field hides its row.
    EXPECT_EQ(planRows(planned(std::nullopt, std::nullopt, "Ask", std::nullopt, std::nullopt)),
              (QList<DetailRow>{{"任务目标", "Ask", false}}));
    // Each field is present but empty, so the objective being present keeps the goal out too, and
    // no row is left.
    EXPECT_TRUE(planRows(planned("", "", "Ask", "", "")).isEmpty());
    // The code itself, not a name; no title fallback in the plan card.
    EXPECT_EQ(planRows(planned(std::nullopt, std::nullopt, std::nullopt, "zh-hant", std::nullopt)).first().value,
              QStringLiteral("ZH-HANT"));
}

TEST(BodyTexts, BriefRows)
{
    const QLocale zh(QLocale::Chinese, QLocale::China);
    // The title stands in for a plan without a target, and for no plan at all.
    OutboundTask task = planned(std::nullopt, std::nullopt, "Ask", "en", "ctx");
    // The title fills the absent target, the goal the absent objective; the language shows as its
    // localized name, unlike the plan card's code, and the context has no row here.
    EXPECT_EQ(briefRows(task, zh),
              (QList<DetailRow>{{"致电对象", "Call the practice", false}, {"任务目标", "Ask", false}, {"通话语言", L("英语"), false}}));
    task.plan.reset();
    // With no plan only the target row is left, filled from the title.
    EXPECT_EQ(labelsOf(briefRows(task, zh)), QStringList{"致电对象"});
    // A present but empty target hides the row: the fallback is for an absent one only.
    task = planned("", "Book", std::nullopt, "", std::nullopt);
    EXPECT_EQ(labelsOf(briefRows(task, zh)), QStringList{"任务目标"});
    // Dial time and length only when present.
    task.calledAt = ReferenceDate::fromDateTime(QDateTime(QDate(2026, 3, 7), QTime(10, 30)));
    task.duration = 75;
    const QList<DetailRow> rows = briefRows(task, zh);
    // The target row is gone, being present but empty, and so is the language row for the empty
    // code.
    EXPECT_EQ(labelsOf(rows), (QStringList{"任务目标", "拨打时间", "通话时长"}));
    EXPECT_EQ(rows.at(1).value, QStringLiteral("2026年3月7日 10:30"));
    // 75 seconds is 1 × 60 + 15, shown as minutes:seconds.
    EXPECT_EQ(rows.at(2).value, QStringLiteral("1:15"));
    // No brief row closes the card, unlike the plan card's remarks row.
    for (const DetailRow &row : rows)
        EXPECT_FALSE(row.isLast);
}

TEST(BodyTexts, LanguageNames)
{
    // Matching ignores case and maps zh-HK to traditional Chinese; a code with no known name
    // ("en-US", "es") comes back upper-cased, and empty or absent codes give back the same.
    const QList<std::pair<std::optional<QString>, std::optional<QString>>> cases{
        {QStringLiteral("en"), L("英语")},
        {QStringLiteral("ZH-HANT"), L("繁体中文")},
        {QStringLiteral("zh-HK"), L("繁体中文")},
        {QStringLiteral("zh-CN"), L("中文")},
        {QStringLiteral("Zh-Hans"), L("中文")},
        {QStringLiteral("tl"), L("菲律宾语")},
        {QStringLiteral("en-US"), QStringLiteral("EN-US")},
        {QStringLiteral("es"), QStringLiteral("ES")},
        {QString(), QString()}, // an empty name: no row
        {std::nullopt, std::nullopt},
    };
    for (const auto &[code, name] : cases)
        EXPECT_EQ(localizedLanguageName(code), name) << code.value_or(QStringLiteral("(none)")).toStdString();
}

TEST(BodyTexts, DialTimeInTheLocalesPattern)
{
    const QDateTime moment(QDate(2026, 3, 7), QTime(9, 5));
    // The Chinese pattern keeps the leading zero of the hour, the US one drops it and adds AM.
    EXPECT_EQ(dialTimeText(moment, QLocale(QLocale::Chinese, QLocale::China)), QStringLiteral("2026年3月7日 09:05"));
    EXPECT_EQ(dialTimeText(moment, QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("Mar 7, 2026 9:05 AM"));
}

TEST(BodyTexts, PhoneFilter)
{
    // Digits of any script become ASCII digits, while fractions, superscripts and Roman numerals
    // are dropped; a plus survives only at the start of the kept text ("+86+1" → "+861", "1+2" →
    // "12"), and leading spaces are dropped.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("+86 138-0000 (0000)"), QStringLiteral("+8613800000000")},
        {QStringLiteral("１３８"), QStringLiteral("138")},         // full-width digits
        {QStringLiteral("٠١٢"), QStringLiteral("012")},            // Arabic-Indic digits
        {QString::fromUcs4(U"\U0001D7CF\U0001D7D0"), QStringLiteral("12")}, // outside the BMP
        {QStringLiteral("1½2"), QStringLiteral("12")},
        {QStringLiteral("3²Ⅻ"), QStringLiteral("3")},
        {QStringLiteral("+86+1"), QStringLiteral("+861")},
        {QStringLiteral(" +1"), QStringLiteral("+1")},
        {QStringLiteral("1+2"), QStringLiteral("12")},
        {QStringLiteral("abc"), QString()},
        {QStringLiteral("tel:12a3"), QStringLiteral("123")},
        {QString(40, QLatin1Char('9')), QString(40, QLatin1Char('9'))}, // no length check
    };
    for (const auto &[typed, kept] : cases)
        EXPECT_EQ(filterPhoneInput(typed), kept) << typed.toStdString();

    // An empty edit shows the stored number; any other edit is shown as typed.
    EXPECT_EQ(phoneFieldText(QString(), QStringLiteral("+86 1")), QStringLiteral("+86 1"));
    EXPECT_EQ(phoneFieldText(QStringLiteral("+862"), QStringLiteral("+86 1")), QStringLiteral("+862"));
    // Redial is offered only for a non-empty edit that differs from the stored number.
    EXPECT_FALSE(showsPhoneRedial(QString(), QStringLiteral("1")));
    EXPECT_FALSE(showsPhoneRedial(QStringLiteral("1"), QStringLiteral("1")));
    EXPECT_TRUE(showsPhoneRedial(QStringLiteral("12"), QStringLiteral("1")));
}

TEST(BodyTexts, SummaryCardContent)
{
    struct Case {
        std::optional<QString> summary;
        std::optional<QString> translated;
        std::optional<QString> language;
        std::optional<SummaryContent> content;
    };
    // The source line is the "原文" key and a separator, followed by the language's name when the
    // plan has one.
    const QString source = L("原文") + QStringLiteral(" · ");
    // Whitespace-only or empty texts give no card; texts equal after trimming give one main line;
    // only a translation differing from the summary adds the original and the source line.
    const QList<Case> cases{
        {QStringLiteral("  \n "), std::nullopt, QStringLiteral("en"), std::nullopt},
        {std::nullopt, QString(), std::nullopt, std::nullopt},
        {QStringLiteral(" Booked "), QStringLiteral("Booked\n"), QStringLiteral("en"), SummaryContent{"Booked", std::nullopt, {}}},
        {QStringLiteral("Booked"), std::nullopt, QStringLiteral("en"), SummaryContent{"Booked", std::nullopt, {}}},
        {std::nullopt, QStringLiteral("已预订"), QStringLiteral("en"), SummaryContent{"已预订", std::nullopt, {}}},
        {QStringLiteral("Booked"), QStringLiteral("已预订"), QStringLiteral("en"), SummaryContent{"已预订", "Booked", source + L("英语")}},
        {QStringLiteral("Booked"), QStringLiteral("已预订"), std::nullopt, SummaryContent{"已预订", "Booked", source}},
    };
    for (const Case &c : cases) {
        // makeTask always sets a plan, so writing plan->language below is valid.
        OutboundTask task = makeTask(QStringLiteral("t"), Status::done);
        task.summary = c.summary;
        task.summaryTranslated = c.translated;
        task.plan->language = c.language;
        EXPECT_EQ(summaryContent(task), c.content) << c.summary.value_or("-").toStdString() << " / "
                                                   << c.translated.value_or("-").toStdString();
    }
}

TEST(BodyTexts, ExplanationsAndFailedDuration)
{
    OutboundTask task = makeTask(QStringLiteral("t"), Status::uncertain);
    // With neither summary nor translation, each kind shows its own fallback text.
    for (Explanation kind : {Explanation::uncertain, Explanation::partial, Explanation::failed})
        EXPECT_EQ(explanationText(task, kind), L(explanationLook(kind).fallbackKey));
    EXPECT_EQ(explanationLook(Explanation::partial).symbol, QStringLiteral("circle.lefthalf.filled"));
    EXPECT_EQ(explanationLook(Explanation::failed).headerKey, QStringLiteral("失败原因"));
    task.summary = QStringLiteral("S");
    // A summary with no translation is shown as it is.
    EXPECT_EQ(explanationText(task, Explanation::uncertain), QStringLiteral("S"));
    // Taken as they are: a present but empty translation is shown empty.
    task.summaryTranslated = QString();
    EXPECT_EQ(explanationText(task, Explanation::uncertain), QString());
    task.summaryTranslated = QStringLiteral("T");
    EXPECT_EQ(explanationText(task, Explanation::failed), QStringLiteral("T"));

    // No duration, no line.
    EXPECT_EQ(failedDurationLine(task), std::nullopt);
    const QString prefix = L("通话时长") + QStringLiteral("：");
    // Each line is the prefix and minutes:seconds; 75 s gives 1:15, NaN gives 0:00, and infinity
    // gives the long minutes count pinned here.
    const QList<std::pair<double, QString>> lengths{
        {75, prefix + "1:15"},
        {std::nan(""), prefix + "0:00"},
        {std::numeric_limits<double>::infinity(), prefix + "153722867280912930:07"},
    };
    for (const auto &[seconds, line] : lengths) {
        task.duration = seconds;
        EXPECT_EQ(failedDurationLine(task), line) << seconds;
    }

    // The cancelled text takes the summary only; the translation "T" set above is not used.
    EXPECT_EQ(cancelledSummary(task), QStringLiteral("S"));
    task.summary = QString();
    EXPECT_EQ(cancelledSummary(task), std::nullopt);
    task.summary = QStringLiteral("  ");
    EXPECT_EQ(cancelledSummary(task), QStringLiteral("  ")); // not trimmed
}

TEST(BodyTexts, AuditChipsAndMarkers)
{
    OutboundTask::AuditVerdict audit;
    // A default verdict and one with both fields empty both give no chips.
    EXPECT_TRUE(auditChips(audit).isEmpty());
    audit.evidenceQuality = QString();
    audit.calleeEngagement = QString();
    EXPECT_TRUE(auditChips(audit).isEmpty());

    const QString evidence = L("证据") + QStringLiteral(": ");
    const QString engagement = L("配合度") + QStringLiteral(": ");
    // Each case: evidence value, engagement value, and the two chip texts expected; known values
    // map to their own keys.
    const QList<std::tuple<QString, QString, QString, QString>> cases{
        {"strong", "high", evidence + L("充分"), engagement + L("高")},
        {"moderate", "moderate", evidence + L("中等"), engagement + L("中")},
        {"weak", "low", evidence + L("薄弱"), engagement + L("低")},
        // Case-sensitive; another value is looked up as it stands.
        {"Strong", "任务完成", evidence + L("Strong"), engagement + L("任务完成")},
    };
    for (const auto &[quality, cooperation, evidenceText, engagementText] : cases) {
        audit.evidenceQuality = quality;
        audit.calleeEngagement = cooperation;
        const QList<SymbolText> chips = auditChips(audit);
        ASSERT_EQ(chips.size(), 2);
        EXPECT_EQ(chips.at(0).symbol, QStringLiteral("shield.lefthalf.filled"));
        EXPECT_EQ(chips.at(0).text, evidenceText);
        EXPECT_EQ(chips.at(1).symbol, QStringLiteral("person.wave.2.fill"));
        EXPECT_EQ(chips.at(1).text, engagementText);
    }

    // Only the exact strings "true" and "false" get a check or a cross; anything else, capitalized
    // or empty, gets the question mark.
    const QList<std::pair<QString, QString>> markers{
        {"true", "checkmark.circle.fill"},
        {"false", "xmark.circle.fill"},
        {"True", "questionmark.circle.fill"},
        {"", "questionmark.circle.fill"},
        {"unverified", "questionmark.circle.fill"},
    };
    for (const auto &[verified, symbol] : markers)
        EXPECT_EQ(verdictSymbol(verdictOf(verified)), symbol) << verified.toStdString();
}

// Key → how many of the language's files define it.
QHash<QString, int> definitionsOf(const QString &language)
{
    // Only non-empty string values count, and a key defined in two files counts twice, so the test
    // below catches duplicates as well as gaps.
    QHash<QString, int> counts;
    const QDir dir(QStringLiteral(":/l10n/") + language + QStringLiteral(".lproj"));
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        // An unreadable file is skipped, so its keys simply count as undefined.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (it.value().isString() && !it.value().toString().isEmpty())
                ++counts[it.key()];
    }
    return counts;
}

TEST(BodyTexts, EveryKeyHasOneEnglishAndOneChineseText)
{
    QStringList keys{"任务计划", "致电对象", "任务目标", "通话语言", "备注", "拨打时间", "通话时长", "电话号码", "修改并重拨",
                     "yyyy年M月d日", "实时进度", "等待对方接听…", "任务完成", "AI 已完成此次通话", "通话总结", "原文",
                     "已收集信息", "建议手动确认", "部分完成", "失败原因", "任务已取消", "智能复审", "证据", "配合度",
                     "充分", "中等", "薄弱", "高", "中", "低", "任务详情", "中文", "繁体中文", "英语", "泰语", "印尼语",
                     "越南语", "日语", "韩语", "马来语", "菲律宾语"};
    // The explanations' fallback texts must be defined as well.
    for (Explanation kind : {Explanation::uncertain, Explanation::partial, Explanation::failed})
        keys << explanationLook(kind).fallbackKey;
    for (const char *language : {"en", "zh-Hans"}) {
        const QHash<QString, int> counts = definitionsOf(QString::fromLatin1(language));
        for (const QString &key : keys)
            EXPECT_EQ(counts.value(key), 1) << language << " " << key.toStdString();
    }
}

TEST(BodyTexts, EverySymbolIsDrawn)
{
    for (const char *symbol : {"info.circle.fill", "phone.arrow.up.right.fill", "checkmark.circle.fill",
                               "exclamationmark.triangle.fill", "circle.lefthalf.filled", "minus.circle.fill",
                               "shield.lefthalf.filled", "person.wave.2.fill", "xmark.circle.fill",
                               "questionmark.circle.fill", "arrow.right.circle.fill"}) {
        const QString name = QString::fromLatin1(symbol);
        EXPECT_TRUE(SymbolIcon::isKnown(name)) << symbol;
        EXPECT_TRUE(QFile::exists(SymbolIcon::resourcePath(name))) << symbol;
        // A 24-pixel black rendering; pixels with alpha above 128 count as painted.
        const QImage image = SymbolIcon::pixmap(name, 24, Qt::black).toImage();
        // Something is drawn, and not the whole square.
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 128;
        // More than one row's worth (24) and fewer than 518, nine tenths of the 576 pixels of the
        // square.
        EXPECT_GT(painted, 24) << symbol;
        EXPECT_LT(painted, 24 * 24 * 9 / 10) << symbol;
    }
}

} // namespace
} // namespace ai_call_page
