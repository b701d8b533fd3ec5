/*
 * Tests the pure text and edit helpers behind the chat's task cards, each called directly with no
 * model or backend. InlineTaskCard is checked for its contingency line, user-phone purpose,
 * single-field commits and phone warnings. TaskCreatedRow is checked for its detail line across
 * locales. Plans are built from JSON through a helper that dereferences the parse result, so each
 * JSON given must parse.
 */
#include "Calls/QtPrinters.h"
#include "UI/Main/Pages/Chat/InlineTaskCard.h"
#include "UI/Main/Pages/Chat/TaskCreatedRow.h"
#include "Utilities/L10n.h"

#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

namespace {

using Row = InlineTaskCard::Row;

// Dereferences without checking, so a plan that failed to parse would be undefined behaviour
// rather than a test failure.
OutboundPlan plan(const QJsonObject &json) { return *OutboundPlan::fromJson(json); }

TEST(InlineTaskCardTexts, ContingencyLineJoinsTheFirstTries)
{
    const auto contingencies = [](const QJsonArray &list) {
        return plan({{"strategy", QJsonObject{{"contingencies", list}}}});
    };
    // No strategy, no contingencies or an empty list give no line. Entries without try_first are
    // skipped and the rest are joined with " / ". A non-empty list with no try_first at all gives
    // an empty string, not nullopt.
    const QList<std::pair<OutboundPlan, std::optional<QString>>> cases{
        {plan({}), std::nullopt},
        {plan({{"strategy", QJsonObject{}}}), std::nullopt},
        {contingencies({}), std::nullopt},
        {contingencies({QJsonObject{{"try_first", "A"}}, QJsonObject{{"trigger", "x"}}, QJsonObject{{"try_first", "B"}}}),
         QStringLiteral("A / B")},
        {contingencies({QJsonObject{{"trigger", "x"}}}), QString()},
    };
    for (const auto &[given, line] : cases)
        EXPECT_EQ(InlineTaskCard::contingencyLine(given), line);
}

TEST(InlineTaskCardTexts, PurposeFallsBackToTheDefaultText)
{
    const QString fallback = L("用于短信/回拨确认");
    EXPECT_EQ(InlineTaskCard::userPhonePurposeText(plan({})), fallback);
    // A purpose that is only whitespace counts as absent and falls back. Otherwise the text is
    // trimmed.
    EXPECT_EQ(InlineTaskCard::userPhonePurposeText(plan({{"validation_strategy", QJsonObject{{"user_phone_purpose", " \n "}}}})), fallback);
    EXPECT_EQ(InlineTaskCard::userPhonePurposeText(plan({{"validation_strategy", QJsonObject{{"user_phone_purpose", "\n To confirm by SMS "}}}})),
              QStringLiteral("To confirm by SMS"));
}

TEST(InlineTaskCardTexts, ACommitChangesExactlyOneField)
{
    const OutboundPlan both = plan({{"target", "T"}, {"objective", "A"}, {"goal", "B"}, {"context", "N"}, {"language", "th"}});
    const OutboundPlan goalOnly = plan({{"goal", "B"}});
    struct Case {
        const char *name;
        OutboundPlan before;
        Row row;
        QString text;
        std::function<void(OutboundPlan &)> expected;
    };
    const QList<Case> cases{
        {"calling", both, Row::calling, "U", [](OutboundPlan &p) { p.target = QStringLiteral("U"); }},
        {"calling cleared", both, Row::calling, "", [](OutboundPlan &p) { p.target.reset(); }},
        {"to do edits the objective", both, Row::toDo, "C", [](OutboundPlan &p) { p.objective = QStringLiteral("C"); }},
        {"to do cleared drops the objective", both, Row::toDo, "", [](OutboundPlan &p) { p.objective.reset(); }},
        {"to do edits the goal without an objective", goalOnly, Row::toDo, "C", [](OutboundPlan &p) { p.goal = QStringLiteral("C"); }},
        {"notes", both, Row::notes, "M", [](OutboundPlan &p) { p.context = QStringLiteral("M"); }},
        {"notes cleared", both, Row::notes, "", [](OutboundPlan &p) { p.context.reset(); }},
    };
    for (const Case &c : cases) {
        OutboundPlan expected = c.before;
        c.expected(expected);
        EXPECT_EQ(InlineTaskCard::commitRow(c.before, c.row, c.text), expected) << c.name;
    }
}

TEST(InlineTaskCardTexts, WarningNamesTheCountOrTheUnsupportedCode)
{
    const QString unsupported = L("chat.phone.unsupportedCode");
    const auto count = [](int n) {
        return QString(L("Need at least 3 phone digits — currently %lld.")).replace(QStringLiteral("%lld"), QString::number(n));
    };
    struct Case {
        QString phone;
        QString userPhone;
        bool needsUserPhone;
        std::optional<QString> warning;
    };
    // The count is of digits after the country code: "+1 " has 0 and "+66 81" has 2, and 3 are
    // needed. An unknown code is named instead of a count, for the contact's number or for the
    // user's own.
    const QList<Case> cases{
        {"+1 ", "", false, count(0)},
        {"+66 81", "", false, count(2)},
        {"+66 812", "", false, std::nullopt},
        {"+358 40 123", "", false, unsupported},
        {"+66 812", "+86 1", true, count(3)}, // the own number holds it; the count names the contact's
        {"+66 812", "+7 495", true, unsupported},
        {"+66 812", "+86 12", true, std::nullopt},
    };
    for (const Case &c : cases) {
        PlanItem item;
        item.phoneNumber = c.phone;
        item.userPhone = c.userPhone;
        if (c.needsUserPhone) {
            item.plan.validationStrategy.emplace();
            item.plan.validationStrategy->needsUserPhone = true;
        }
        EXPECT_EQ(InlineTaskCard::warningText(item), c.warning) << c.phone.toStdString() << " / " << c.userPhone.toStdString();
        // Confirming is allowed exactly when there is no warning.
        EXPECT_EQ(InlineTaskCard::canConfirm(item), !c.warning.has_value());
    }
}

TEST(TaskCreatedRowTexts, DetailNamesTheNumberOrTheTimeOfDay)
{
    // Fixes the zone so the 15:45 Shanghai instant is read as that local time.
    testing_support::ScopedEnv zone("TZ", "Asia/Shanghai");
    const ReferenceDate now = ReferenceDate::fromDateTime(QDateTime(QDate(2026, 3, 1), QTime(15, 45, 30), QTimeZone("Asia/Shanghai")));
    const ReferenceDate later = now.addingSeconds(3 * 86400);
    struct Case {
        QLocale locale;
        std::optional<ReferenceDate> at;
        QString detail;
    };
    // Without a time the detail names the number and "now". With one it shows only the time of
    // day, even three days later. Chinese uses 24-hour time, while the C locale gives the same
    // 12-hour text as US English.
    const QList<Case> cases{
        {QLocale(QLocale::English, QLocale::UnitedStates), std::nullopt, "Dentist · calling +15550100 now"},
        {QLocale(QLocale::English, QLocale::UnitedStates), now, "Dentist · calling 3:45\u202FPM"},
        {QLocale(QLocale::English, QLocale::UnitedStates), later, "Dentist · calling 3:45\u202FPM"},
        {QLocale(QLocale::Chinese, QLocale::China), now, "Dentist · calling 15:45"},
        {QLocale(QLocale::Chinese, QLocale::China), later, "Dentist · calling 15:45"},
        {QLocale::c(), now, "Dentist · calling 3:45\u202FPM"},
        {QLocale::c(), std::nullopt, "Dentist · calling +15550100 now"},
    };
    for (const Case &c : cases) {
        const TaskCreatedItem item{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Dentist"), QStringLiteral("+15550100"), c.at};
        // Locale data may put a narrow no-break space before "PM"; either space reads the same.
        const auto plain = [](QString text) { return text.replace(QChar(0x202F), QLatin1Char(' ')); };
        EXPECT_EQ(plain(TaskCreatedRow::detail(item, c.locale)), plain(c.detail)) << c.locale.name().toStdString();
    }
}

} // namespace
