// What the task list shows, from the tasks and a clock: sections, the count, the live dot, and each
// card's key, pill, language and timing texts; and the relative dates they use.
#include "AICallPage/AICallPageSupport.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/RelativeFormatter.h"
#include "UI/Main/Pages/AIOutbound/TaskListModel.h"
#include "Utilities/L10n.h"

namespace ai_call_page {
namespace {

// Keeps the titles in the tasks' order, so a whole expected section is compared as one list and
// any wrong order or extra task appears in the failure.
QStringList titles(const QList<OutboundTask> &tasks)
{
    QStringList result;
    for (const OutboundTask &task : tasks)
        result << task.title;
    return result;
}

TEST(TaskListModel, SectionsCountAndDotFollowTheActiveTasks)
{
    const OutboundTask pending = makeTask(QStringLiteral("pending"), Status::pending);
    const OutboundTask calling = makeTask(QStringLiteral("calling"), Status::calling);
    const OutboundTask done = makeTask(QStringLiteral("done"), Status::done);
    const OutboundTask decision = makeTask(QStringLiteral("decision"), Status::needsDecision);
    const OutboundTask failed = makeTask(QStringLiteral("failed"), Status::failed);

    // Each case lists the store's tasks in store order, then what the model should derive from
    // them: the titles of the active and history sections, the count text (nullopt means no count
    // is shown) and whether the live dot shows.
    struct Case {
        const char *name;
        QList<OutboundTask> tasks;
        QStringList active;
        QStringList history;
        std::optional<QString> count;
        bool dot;
    };
    const QString activeWord = L("进行中");
    // The expected count is "· ", the number, a space, then the localized word. For example,
    // count(2) gives "· 2 " followed by that word.
    const auto count = [&](int n) { return std::optional<QString>(QStringLiteral("· ") + QString::number(n) + QLatin1Char(' ') + activeWord); };
    // In these rows, pending and calling tasks are active, while done, failed and needsDecision
    // tasks are history. The dot shows only when the active section is non-empty. An empty store
    // gives no count at all, but finished tasks alone still give count(0). Each section keeps the
    // store's order, so calling comes before pending.
    const QList<Case> cases{
        {"empty store", {}, {}, {}, std::nullopt, false},
        {"finished only", {done, failed}, {}, {"done", "failed"}, count(0), false},
        {"pending and done", {pending, done}, {"pending"}, {"done"}, count(1), true},
        // The store has ended the call of a task awaiting a decision: it is history, not live.
        {"decision only", {decision}, {}, {"decision"}, count(0), false},
        {"store order kept", {done, calling, decision, pending}, {"calling", "pending"}, {"done", "decision"}, count(2), true},
    };
    // All cases run inside one test, so the trace names the case behind each failure.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(titles(TaskListModel::activeTasks(c.tasks)), c.active);
        EXPECT_EQ(titles(TaskListModel::historyTasks(c.tasks)), c.history);
        EXPECT_EQ(TaskListModel::countText(c.tasks), c.count);
        EXPECT_EQ(TaskListModel::showsLiveDot(c.tasks), c.dot);
    }
}

// The card key joins three parts with hyphens: the id, the status's enum name, and whether
// connectedAt is set. A change in any one of them changes the key.
TEST(TaskListModel, CardKeyIsIdStatusAndConnection)
{
    OutboundTask task = makeTask(QStringLiteral("t"), Status::calling);
    // The id is given lower-case and in braces, but the expected key holds it upper-case without
    // braces.
    task.id = QUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    EXPECT_EQ(TaskListModel::cardKey(task), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E-calling-false"));
    // Setting connectedAt alone turns the last part from false to true. The status part keeps the
    // enum name as written, as needsDecision shows.
    task.connectedAt = kNow;
    EXPECT_EQ(TaskListModel::cardKey(task), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E-calling-true"));
    task.status = Status::needsDecision;
    EXPECT_EQ(TaskListModel::cardKey(task), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E-needsDecision-true"));
}

TEST(TaskListModel, PillTable)
{
    // Each row holds a status and connection flag, the text key whose localized, upper-cased text
    // is the pill label, the pill colour, and whether the pill has a ring.
    struct Case {
        Status status;
        bool connected;
        const char *key;
        QColor color;
        bool ring;
    };
    // Only calling pills have a ring. For calling, the connected flag chooses between two labels,
    // while the colour and ring stay the same.
    const QList<Case> cases{
        {Status::pending, false, "等待通话", Theme::warning(), false},
        {Status::calling, true, "通话中", Theme::secondaryContainer(), true},
        {Status::calling, false, "拨号中", Theme::secondaryContainer(), true},
        {Status::done, false, "已完成", Theme::primary(), false},
        {Status::uncertain, false, "建议确认", Theme::uncertainAmber(), false},
        {Status::partial, false, "部分完成", Theme::partialBlue(), false},
        {Status::needsDecision, false, "待决定", Theme::decisionPurple(), false},
        {Status::failed, true, "失败", Theme::error(), false},
        {Status::cancelled, false, "已取消", Theme::outline(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const TaskListModel::Pill pill = TaskListModel::pill(c.status, c.connected);
        // The label is the localized text upper-cased after lookup, not the key upper-cased.
        EXPECT_EQ(pill.label, L(c.key).toUpper());
        EXPECT_EQ(pill.color, c.color);
        // statusColor takes no connection flag, yet it must match the pill's colour for every
        // status in the table.
        EXPECT_EQ(TaskListModel::statusColor(c.status), c.color);
        EXPECT_EQ(pill.ring, c.ring);
    }
}

TEST(TaskListModel, CardLanguageNames)
{
    // Codes match without regard to case, as "ZH-hans" and "AR" show. zh-Hans and zh-CN share one
    // name, while zh-HK has its own. A code with no name falls back to the code upper-cased, so
    // pt-BR gives PT-BR. No language gives nullopt.
    const QList<std::pair<std::optional<QString>, std::optional<QString>>> cases{
        {QStringLiteral("zh-Hans"), L("中文")},
        {QStringLiteral("ZH-hans"), L("中文")},
        {QStringLiteral("zh-CN"), L("中文")},
        {QStringLiteral("zh-HK"), L("繁体中文")},
        {QStringLiteral("es"), L("西班牙语")},
        {QStringLiteral("AR"), L("阿拉伯语")},
        {QStringLiteral("pt-BR"), QStringLiteral("PT-BR")},
        {QStringLiteral("en-US"), QStringLiteral("EN-US")},
        {std::nullopt, std::nullopt},
    };
    for (const auto &[code, name] : cases) {
        OutboundTask task = makeTask(QStringLiteral("t"), Status::done);
        // The dereference needs makeTask's task to carry a plan. The no-plan case is tested on its
        // own below.
        task.plan->language = code;
        // The failure message shows the code, or "none" when there is none.
        EXPECT_EQ(TaskListModel::languageDisplayName(task), name) << code.value_or(QStringLiteral("none")).toStdString();
    }
    // A task with no plan gives no name, just like a plan without a language.
    OutboundTask noPlan = makeTask(QStringLiteral("t"), Status::done);
    noPlan.plan.reset();
    EXPECT_EQ(TaskListModel::languageDisplayName(noPlan), std::nullopt);
}

TEST(TaskListModel, TimingTexts)
{
    const QLocale zh(QLocale::Chinese, QLocale::China);
    // An identity lookup returns each relative text as its key, such as "relative.past.hr". The
    // expectations therefore check the unit chosen, not the wording.
    const RelativeFormatter relative([](const QString &key) { return key; });
    const ReferenceDate scheduled = kNow.addingSeconds(3 * 3600);

    struct Case {
        const char *name;
        Status status;
        std::optional<double> calledAgo;
        std::optional<double> connectedAgo;
        std::optional<ReferenceDate> scheduledAt;
        QString text;
        const char *symbol;
    };
    // While dialling, the text counts seconds from calledAt and truncates them: 37.9 gives 37s,
    // and 600 stays 600s. Once connected, it counts minutes from connectedAt: 59.99 gives the
    // under-one-minute text, and 125 gives 2. The hour key for tasks with no times means makeTask
    // creates each task between one and 24 hours before kNow.
    const QList<Case> cases{
        {"dialling, no time yet", Status::calling, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("等待接通…"), "stopwatch"},
        {"dialling 37 s", Status::calling, 37.9, std::nullopt, std::nullopt, QStringLiteral("等待接通 · 37s"), "stopwatch"},
        {"dialling 600 s stays seconds", Status::calling, 600, std::nullopt, std::nullopt, QStringLiteral("等待接通 · 600s"), "stopwatch"},
        {"connected 59 s", Status::calling, 300, 59.99, std::nullopt, QStringLiteral("通话中 · <1 分钟"), "stopwatch"},
        {"connected 125 s", Status::calling, 300, 125, std::nullopt, QStringLiteral("通话中 · 2 分钟"), "stopwatch"},
        {"scheduled", Status::pending, std::nullopt, std::nullopt, scheduled,
         QStringLiteral("预定于 ") + zh.toString(scheduled.toDateTime().toLocalTime(), QLocale::ShortFormat), "calendar"},
        // Without a time, the age of the task: from its dial when there was one, else its creation.
        {"pending, no time", Status::pending, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("relative.past.hr"), "calendar"},
        {"done after a dial", Status::done, 120, std::nullopt, std::nullopt, QStringLiteral("relative.past.min"), "clock"},
        {"cancelled", Status::cancelled, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("relative.past.hr"), "clock"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutboundTask task = makeTask(QStringLiteral("t"), c.status);
        // calledAt and connectedAt are set only when a row gives them. scheduledAt is always
        // assigned, so a nullopt row clears it.
        if (c.calledAgo)
            task.calledAt = kNow.addingSeconds(-*c.calledAgo);
        if (c.connectedAgo)
            task.connectedAt = kNow.addingSeconds(-*c.connectedAgo);
        task.scheduledAt = c.scheduledAt;
        EXPECT_EQ(TaskListModel::timingText(task, kNow, zh, relative), c.text);
        // The symbol depends on status alone. Calling gives the stopwatch, pending gives the
        // calendar, and done and cancelled give the clock.
        EXPECT_EQ(TaskListModel::timingSymbol(c.status), QString::fromLatin1(c.symbol));
    }
}

TEST(TaskListModel, ScheduledDateFollowsTheLocale)
{
    const RelativeFormatter relative([](const QString &key) { return key; });
    OutboundTask task = makeTask(QStringLiteral("t"), Status::pending);
    // The task is scheduled one day after kNow.
    task.scheduledAt = kNow.addingSeconds(86400);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QString text = TaskListModel::timingText(task, kNow, us, relative);
    // Only the date part comes from the passed locale, in its short format of the local time. The
    // prefix stays the same.
    EXPECT_EQ(text, QStringLiteral("预定于 ") + us.toString(task.scheduledAt->toDateTime().toLocalTime(), QLocale::ShortFormat));
    // The same task under another locale must give different text.
    EXPECT_NE(text, TaskListModel::timingText(task, kNow, QLocale(QLocale::Chinese, QLocale::China), relative));
}

TEST(RelativeFormatter, LargestWholeUnitTruncatedTowardZero)
{
    struct Case {
        double delta;
        RelativeFormatter::Unit unit;
        qint64 value;
        bool future;
    };
    using U = RelativeFormatter::Unit;
    // Values are truncated toward zero: -59.9 gives 59 sec, and -119.9 gives 1 min. Thirty days
    // are still weeks (4), while 31 days make 1 month and 364 days make 11. 30×365 days give 29
    // years, so a year here is longer than 365 days. Only a positive delta is future, and zero is
    // past. NaN falls back to 0 seconds, past.
    const QList<Case> cases{
        {0, U::sec, 0, false},
        {-0.4, U::sec, 0, false},
        {-59.9, U::sec, 59, false},
        {-60, U::min, 1, false},
        {-119.9, U::min, 1, false},
        {3599, U::min, 59, true},
        {-3600, U::hr, 1, false},
        {-86399, U::hr, 23, false},
        {86400 * 6.9, U::day, 6, true},
        {-86400 * 7, U::wk, 1, false},
        {-86400 * 30, U::wk, 4, false},
        {-86400 * 31, U::mo, 1, false},
        {86400 * 364, U::mo, 11, true},
        {-86400 * 366, U::yr, 1, false},
        {-86400 * 365.0 * 30, U::yr, 29, false},
        {std::nan(""), U::sec, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.delta);
        // The delta is the date minus now, so a negative value lies in the past.
        const RelativeFormatter::Split split = RelativeFormatter::split(c.delta);
        EXPECT_EQ(split.unit, c.unit);
        EXPECT_EQ(split.value, c.value);
        EXPECT_EQ(split.future, c.future);
    }
}

TEST(RelativeFormatter, TextsInEnglishAndChinese)
{
    const L10n english(QStringLiteral(":/l10n"), {QStringLiteral("en")});
    const L10n chinese(QStringLiteral(":/l10n"), {QStringLiteral("zh-Hans")});
    // One formatter class serves both languages; only the lookup passed in differs.
    const RelativeFormatter en([&](const QString &key) { return english.lookup(key); });
    const RelativeFormatter zh([&](const QString &key) { return chinese.lookup(key); });
    struct Case {
        double delta;
        const char *en;
        const char *zh;
    };
    // English uses "in N" for the future and "N ago" for the past. Day is the only unit shown
    // spelled out in full, with "day" for 1 and "days" for 3. The other units are abbreviations
    // ending in a period, whatever the count.
    const QList<Case> cases{
        {-5, "5 sec. ago", "5秒钟前"},
        {-180, "3 min. ago", "3分钟前"},
        {-7200, "2 hr. ago", "2小时前"},
        {-86400, "1 day ago", "1天前"},
        {-86400 * 3, "3 days ago", "3天前"},
        {-86400 * 14, "2 wk. ago", "2周前"},
        {-86400 * 62, "2 mo. ago", "2个月前"},
        {-86400 * 800, "2 yr. ago", "2年前"},
        {45, "in 45 sec.", "45秒钟后"},
        {600, "in 10 min.", "10分钟后"},
        {3 * 3600, "in 3 hr.", "3小时后"},
        {86400, "in 1 day", "1天后"},
        {86400 * 7, "in 1 wk.", "1周后"},
        {86400 * 40, "in 1 mo.", "1个月后"},
        {86400 * 400, "in 1 yr.", "1年后"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.delta);
        const ReferenceDate date = kNow.addingSeconds(c.delta);
        EXPECT_EQ(en.localizedString(date, kNow), QString::fromUtf8(c.en));
        EXPECT_EQ(zh.localizedString(date, kNow), QString::fromUtf8(c.zh));
    }
    // One formatter for the process.
    EXPECT_EQ(&relativeFormatter(), &relativeFormatter());
}

} // namespace
} // namespace ai_call_page
