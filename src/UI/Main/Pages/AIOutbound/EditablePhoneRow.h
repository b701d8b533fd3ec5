#pragma once
#include "Models/OutboundTask.h"

#include <QWidget>

class KitButton;
class QLineEdit;
class TaskDetailModel;

// The brief card's phone row: a field holding the number to dial, which keeps only digits and a
// leading "+", and "修改并重拨" while the number typed differs from the stored one. The typed text
// lives in the model, so it survives the store's updates; the row only shows it and forwards the
// click.
class EditablePhoneRow final : public QWidget {
    Q_OBJECT
public:
    EditablePhoneRow(TaskDetailModel &model, QWidget *parent = nullptr);

    // Follows the stored number without disturbing what is being typed: the field's text, cursor
    // and focus stay unless the shown number changes.
    void setTask(const OutboundTask &task);

    QLineEdit *field() const { return m_field; }
    KitButton *redialButton() const { return m_redial; }

private:
    void edited(const QString &text);
    void showNumber();

    TaskDetailModel &m_model;
    QLineEdit *m_field;
    KitButton *m_redial;
    QString m_stored;
    bool m_seen = false;
};
