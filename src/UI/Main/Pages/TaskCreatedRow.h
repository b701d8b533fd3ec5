#pragma once
#include "UI/Main/Pages/TaskCreatedItem.h"

#include <QLocale>
#include <QString>

// The "Task scheduled" row that follows a confirmed card. This part holds its second line.
class TaskCreatedRow {
public:
    // "<title> · calling <phone> now" for a call placed at once, else "<title> · calling " and the
    // time of day in the locale's short format (the C locale reads like en_US: no seconds).
    static QString detail(const TaskCreatedItem &item, const QLocale &locale = QLocale::system());
};
