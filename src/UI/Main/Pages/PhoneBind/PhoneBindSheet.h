#pragma once
#include "Utilities/TimerSource.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AuthSession;
class PhoneBindModel;
class QAbstractButton;
class QLabel;
class QLineEdit;

// The sheet that adds a mainland-China mobile number to the signed-in account: number, SMS code,
// send and confirm buttons, an error line, and an alert for a number that has an account of its
// own. It renders its model and forwards the clicks; it never closes itself, it calls `onDone`.
// It is content for the window's SheetHost, whose alert it uses when it stands in one:
//
//   auto *sheet = new PhoneBindSheet(authSession, [=] { host->close(sheet); refreshProfile(); });
//   host->present(sheet, QSize(PhoneBindSheet::sheetWidth, 0), [sheet] { sheet->model().close(); });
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
    QAbstractButton *sendButton() const { return m_send; }
    QAbstractButton *confirmButton() const { return m_confirm; }
    QAbstractButton *closeButton() const { return m_close; }
    QLabel *errorLine() const { return m_error; }
    // The alert for a number registered elsewhere, while it shows: the sheet host's alert, or a
    // message box where the sheet stands alone.
    QWidget *conflictAlert() const { return m_alert; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void syncField(QLineEdit *field, const QString &kept);
    void refreshButtons();
    void refreshError();
    void refreshAlert();
    void showAlert();
    void closeAlert();

    PhoneBindModel *m_model;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_code = nullptr;
    QAbstractButton *m_send = nullptr;
    QAbstractButton *m_confirm = nullptr;
    QAbstractButton *m_close = nullptr;
    QLabel *m_error = nullptr;
    QPointer<QWidget> m_alert;
};
