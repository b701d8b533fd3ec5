#include "UI/Main/Pages/TaskCreatedRow.h"

QString TaskCreatedRow::detail(const TaskCreatedItem &item, const QLocale &locale)
{
    const QString head = item.title + QStringLiteral(" \u00B7 calling ");
    if (!item.scheduledAt)
        return head + item.phoneNumber + QStringLiteral(" now");
    // The C locale's short time has seconds; people read the time of a call like en_US.
    const QLocale shown = locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
    return head + shown.toString(item.scheduledAt->toDateTime().toLocalTime().time(), QLocale::ShortFormat);
}
