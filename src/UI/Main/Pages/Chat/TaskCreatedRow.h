#pragma once
#include "UI/Main/Pages/Chat/TaskCreatedItem.h"

#include <QLocale>
#include <QString>
#include <QWidget>

class QLabel;

// The "Task scheduled" row that follows a confirmed card: a seal with a tick, the heading and
// the task's title, number or time on a second line.
class TaskCreatedRow final : public QWidget {
    Q_OBJECT
public:
    explicit TaskCreatedRow(const TaskCreatedItem &item, QWidget *parent = nullptr);

    const TaskCreatedItem &item() const { return m_item; }
    void setItem(const TaskCreatedItem &item);
    QLabel *detailLabel() const { return m_detail; }

    // "<title> · calling <phone> now" for a call placed at once, else "<title> · calling " and the
    // time of day in the locale's short format (the C locale reads like en_US: no seconds).
    static QString detail(const TaskCreatedItem &item, const QLocale &locale = QLocale::system());

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TaskCreatedItem m_item;
    QLabel *m_detail;
};
