/*
 * Pure functions behind the inline task card of an outbound plan. They build display text from the
 * plan, apply an edited row to a copy of it, and decide whether the item can be confirmed and
 * which warning to show otherwise. Phone checks go to PhoneText, and the user's own number counts
 * only when the plan's validation strategy asks for it.
 */
#include "UI/Main/Pages/InlineTaskCard.h"

#include "UI/Main/Pages/PhoneText.h"
#include "Utilities/L10n.h"
#include "Utilities/LocalizedFormat.h"

namespace {

void setOrRemove(std::optional<QString> &field, const QString &text)
{
    // Empty text removes the field instead of storing an empty string.
    if (text.isEmpty())
        field.reset();
    else
        field = text;
}

bool needsUserPhone(const OutboundPlan &plan)
{
    // A missing strategy or flag counts as not needed.
    return plan.validationStrategy && plan.validationStrategy->needsUserPhone == std::optional<bool>(true);
}

} // namespace

std::optional<QString> InlineTaskCard::contingencyLine(const OutboundPlan &plan)
{
    if (!plan.strategy || !plan.strategy->contingencies || plan.strategy->contingencies->isEmpty())
        return std::nullopt;
    QStringList parts;
    for (const OutboundPlan::Contingency &contingency : *plan.strategy->contingencies) {
        // Contingencies without a tryFirst text are skipped; if none has one, the result is an
        // empty string, not absent.
        if (contingency.tryFirst)
            parts.append(*contingency.tryFirst);
    }
    return parts.join(QStringLiteral(" / "));
}

QString InlineTaskCard::userPhonePurposeText(const OutboundPlan &plan)
{
    if (plan.validationStrategy && plan.validationStrategy->userPhonePurpose) {
        const QString purpose = plan.validationStrategy->userPhonePurpose->trimmed();
        if (!purpose.isEmpty())
            return purpose;
    }
    // A blank or whitespace-only purpose falls back to the fixed localised text.
    return L("用于短信/回拨确认");
}

OutboundPlan InlineTaskCard::commitRow(const OutboundPlan &plan, Row row, const QString &text)
{
    OutboundPlan edited = plan;
    switch (row) {
    case Row::calling:
        setOrRemove(edited.target, text);
        break;
    case Row::toDo:
        // The edit goes to objective when the plan has one, and to goal otherwise.
        setOrRemove(edited.objective ? edited.objective : edited.goal, text);
        break;
    case Row::notes:
        setOrRemove(edited.context, text);
        break;
    }
    return edited;
}

bool InlineTaskCard::canConfirm(const PlanItem &item)
{
    return PhoneText::canConfirm(item.phoneNumber, item.userPhone, needsUserPhone(item.plan));
}

std::optional<QString> InlineTaskCard::warningText(const PlanItem &item)
{
    if (canConfirm(item))
        return std::nullopt;
    // The unsupported-code warning takes precedence over the digit count; the user's number is
    // checked only when the plan needs it.
    if (PhoneText::hasUnsupportedCode(item.phoneNumber)
        || (needsUserPhone(item.plan) && PhoneText::hasUnsupportedCode(item.userPhone)))
        return L("chat.phone.unsupportedCode");
    return fillFormat(L("Need at least 3 phone digits — currently %lld."),
                      {QString::number(PhoneText::localDigitCount(item.phoneNumber))});
}
