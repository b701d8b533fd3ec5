#pragma once
#include "Utilities/TimerSource.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AuthSession;
class PhoneBindModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The sheet that adds a mainland-China mobile number to the signed-in account: number, SMS code,
// send and confirm buttons, an error line, and an alert for a number that has an account of its
// own. It renders its model and forwards the clicks; it never closes itself, it calls `onDone`.
class PhoneBindSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 380;

    PhoneBindSheet(AuthSession *authSession, std::function<void()> onDone,
                   std::shared_ptr<TimerSource> timers = nullptr, QWidget *parent = nullptr);
    ~PhoneBindSheet() override;

    PhoneBindModel &model() const { return *m_model; }

    QLineEdit *phoneField() const { return m_phone; }
    QLineEdit *codeField() const { return m_code; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *confirmButton() const { return m_confirm; }
    QToolButton *closeButton() const { return m_close; }
    QLabel *errorLine() const { return m_error; }
    // The alert for a number registered elsewhere, while it shows.
    QMessageBox *conflictAlert() const { return m_alert; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void syncField(QLineEdit *field, const QString &kept);
    void refreshButtons();
    void refreshError();
    void refreshAlert();

    PhoneBindModel *m_model;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_confirm = nullptr;
    QToolButton *m_close = nullptr;
    QLabel *m_error = nullptr;
    QPointer<QMessageBox> m_alert;
};
