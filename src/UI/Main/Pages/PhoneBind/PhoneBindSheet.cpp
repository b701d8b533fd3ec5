/*
 * Builds the phone-binding sheet: a title with a close button, a note, a +86 phone field, a code
 * field with a send button, a confirm button and an error line. All state lives in the owned
 * `PhoneBindModel`. Typing goes to the model, and the field is rewritten with what the model kept.
 * The model's signals refresh the buttons, the error line and the conflict alert. The alert is
 * presented on the window's `SheetHost` when there is one and as a QMessageBox otherwise, and
 * dismissing either clears the model's flag. A hide that is not spontaneous stops the countdown.
 */
#include "UI/Main/Pages/PhoneBind/PhoneBindSheet.h"

#include "UI/Common/KitButton.h"
#include "UI/Common/SheetHost.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/PhoneBind/PhoneBindModel.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor talwenGreen = QColor::fromRgbF(0.133f, 0.773f, 0.369f);

// The placeholder doubles as the accessible name and is drawn in a half-transparent gray, with a
// minimum height of 26.
QLineEdit *makeField(const QString &prompt, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(prompt);
    // The prompt is the field's only label: it is its name too.
    field->setAccessibleName(prompt);
    field->setFont(Theme::font(13));
    QPalette p = field->palette();
    p.setColor(QPalette::PlaceholderText, QColor(128, 128, 128, 128)); // gray at half opacity
    field->setPalette(p);
    field->setMinimumHeight(26);
    return field;
}

} // namespace

PhoneBindSheet::PhoneBindSheet(AuthSession *authSession, std::function<void()> onDone,
                               std::shared_ptr<TimerSource> timers, QWidget *parent)
    : QWidget(parent), m_model(new PhoneBindModel(authSession, std::move(onDone), std::move(timers), this))
{
    build();
    // These keep the fields in step when the model's text changes by any route, not only by
    // typing.
    connect(m_model, &PhoneBindModel::phoneChanged, this, [this] { syncField(m_phone, m_model->phone()); });
    connect(m_model, &PhoneBindModel::codeChanged, this, [this] { syncField(m_code, m_model->code()); });
    // Each of these five signals can change a button's text or enabled state, so each one reruns
    // `refreshButtons`.
    for (auto signal : {&PhoneBindModel::phoneChanged, &PhoneBindModel::codeChanged, &PhoneBindModel::sendingChanged,
                        &PhoneBindModel::bindingChanged, &PhoneBindModel::countdownChanged})
        connect(m_model, signal, this, &PhoneBindSheet::refreshButtons);
    connect(m_model, &PhoneBindModel::errorMessageChanged, this, &PhoneBindSheet::refreshError);
    connect(m_model, &PhoneBindModel::showConflictAlertChanged, this, &PhoneBindSheet::refreshAlert);
    // The confirm button has no text until this first refresh, which also disables both buttons
    // for the empty fields and hides the error line.
    refreshButtons();
    refreshError();
}

// An alert that shows covers the sheet (its scrim takes the clicks, Escape goes to it), so the
// sheet never goes while it shows, except with the whole window, which takes the alert along.
PhoneBindSheet::~PhoneBindSheet() = default;

void PhoneBindSheet::build()
{
    setFixedWidth(sheetWidth);
    const QColor secondary = Theme::System::secondaryLabel();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(14);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(Theme::label(L("绑定手机号"), Theme::font(18, QFont::DemiBold), Theme::System::label(), this));
    titleRow->addStretch(1);
    auto *close = new KitButton(KitButton::Style::borderless, QString(), this);
    close->setObjectName(QStringLiteral("close"));
    close->setSymbol(QStringLiteral("xmark.circle.fill"), 18);
    close->setTextColor(secondary);
    close->setPadding(QMargins(0, 0, 0, 0));
    close->setAccessibleName(L("关闭"));
    // The close button goes to the model, which stops the countdown and calls `onDone` once.
    connect(close, &QAbstractButton::clicked, m_model, &PhoneBindModel::close);
    m_close = close;
    titleRow->addWidget(close, 0, Qt::AlignVCenter);
    column->addLayout(titleRow);

    column->addWidget(Theme::label(L("将手机号绑定到当前账户。下次也可以用手机号 + 短信验证码登录。"), Theme::font(12),
                                   secondary, this, true));

    auto *form = new QVBoxLayout;
    form->setSpacing(8);
    auto *phoneRow = new QHBoxLayout;
    phoneRow->setSpacing(6);
    phoneRow->addWidget(Theme::label(L("+86"), Theme::font(14), secondary, this));
    m_phone = makeField(L("仅限中国大陆手机号"), this);
    m_phone->setObjectName(QStringLiteral("phone"));
    phoneRow->addWidget(m_phone, 1);
    form->addLayout(phoneRow);

    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(8);
    m_code = makeField(L("验证码"), this);
    m_code->setObjectName(QStringLiteral("code"));
    codeRow->addWidget(m_code, 1);
    auto *send = new KitButton(KitButton::Style::outlined, QString(), this);
    send->setObjectName(QStringLiteral("send"));
    send->setFont(Theme::font(13));
    send->setTint(Theme::System::gray());
    send->setTextColor(Theme::System::label());
    send->setCornerRadius(6);
    send->setPadding(QMargins(12, 4, 12, 4));
    // As wide as its idle text, so that the countdown does not move the code field.
    send->setText(PhoneBindModel::sendButtonText(0));
    // The idle text is set first only so its width can become the button's minimum;
    // `refreshButtons` sets the real text.
    send->setMinimumWidth(send->sizeHint().width());
    m_send = send;
    codeRow->addWidget(send);
    form->addLayout(codeRow);

    auto *confirm = new KitButton(KitButton::Style::filled, QString(), this);
    confirm->setObjectName(QStringLiteral("confirm"));
    confirm->setFont(Theme::font(15, QFont::DemiBold));
    confirm->setTint(talwenGreen);
    confirm->setFillsWidth(true);
    confirm->setPadding(QMargins(14, 9, 14, 9));
    m_confirm = confirm;
    form->addWidget(confirm);
    column->addLayout(form);

    m_error = Theme::label(QString(), Theme::font(11), Theme::System::red(), this, true);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_error);

    // Typing goes to the model, which keeps the digits; the field then shows what was kept.
    connect(m_phone, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_model->setPhone(text);
        syncField(m_phone, m_model->phone());
    });
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_model->setCode(text);
        syncField(m_code, m_model->code());
    });
    connect(m_send, &QAbstractButton::clicked, m_model, &PhoneBindModel::startSendCode);
    connect(m_confirm, &QAbstractButton::clicked, m_model, &PhoneBindModel::startBind);
}

void PhoneBindSheet::syncField(QLineEdit *field, const QString &kept)
{
    // Equal text is left alone, so the cursor and undo history are untouched for ordinary digit
    // typing.
    if (field->text() == kept)
        return;
    // The cursor is clamped to the kept length. For example, "13800a" with the cursor at 6 becomes
    // "13800" with the cursor at min(6, 5) = 5.
    const int cursor = qMin<int>(field->cursorPosition(), kept.size());
    field->setText(kept);
    field->setCursorPosition(cursor);
}

void PhoneBindSheet::refreshButtons()
{
    m_send->setText(m_model->sendButtonText());
    m_send->setEnabled(m_model->sendEnabled());
    m_confirm->setText(m_model->confirmButtonText());
    m_confirm->setEnabled(m_model->confirmEnabled());
}

void PhoneBindSheet::refreshError()
{
    const std::optional<QString> message = m_model->errorMessage();
    // With no message the label is emptied and hidden, so it takes no room.
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
}

void PhoneBindSheet::refreshAlert()
{
    if (m_model->showConflictAlert())
        showAlert();
    else
        closeAlert();
}

void PhoneBindSheet::showAlert()
{
    // One alert at a time: a repeated flag change does not open a second one.
    if (m_alert)
        return;
    const QString title = L("手机号已经注册过 Talwen");
    const QString message = L("该手机号已经注册过 Talwen，您无法 link 已经注册过的手机号。");
    const QString dismiss = L("知道了");
    // The dismissal checks a QPointer to the model, so an alert closed after the model has gone
    // does nothing.
    QPointer<PhoneBindModel> model(m_model);
    const auto dismissed = [model] {
        if (model)
            model->setShowConflictAlert(false);
    };
    // When the OK button of the host's alert clears the flag, `refreshAlert` runs `closeAlert`,
    // which finds the host no longer presenting the alert or closes it.
    if (SheetHost *host = SheetHost::of(this)) {
        SheetHost::AlertButton ok{dismiss, SheetHost::AlertButton::Role::cancel, dismissed};
        m_alert = host->alert(title, message, {ok});
        return;
    }
    // A sheet standing alone (no window host) falls back to a message box, plain text throughout:
    // it guesses rich text otherwise.
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("conflictAlert"));
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    // The message box's inner labels are set to plain text as well as the box itself.
    for (QLabel *label : box->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    QPushButton *ok = box->addButton(dismiss, QMessageBox::RejectRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    // `finished` fires for the button and for Escape alike, so every way of closing clears the
    // model's flag.
    connect(box, &QMessageBox::finished, this, dismissed);
    m_alert = box;
    // `open` shows the box window-modal and returns at once, so the sheet keeps running while it
    // shows.
    box->open();
}

void PhoneBindSheet::closeAlert()
{
    // The member is cleared first, so a `refreshAlert` reached again from the close finds no
    // alert.
    QPointer<QWidget> alert = m_alert;
    m_alert = nullptr;
    if (!alert)
        return;
    if (SheetHost *host = SheetHost::of(alert); host && host->isPresenting(alert)) {
        host->close(alert);
        return;
    }
    // Only a message box is deleted here; a host alert that the host no longer presents is left to
    // the host.
    if (qobject_cast<QMessageBox *>(alert.data())) {
        alert->hide();
        alert->deleteLater(); // we may be inside its finished signal
    }
}

void PhoneBindSheet::hideEvent(QHideEvent *event)
{
    // Leaving the screen stops the countdown; a window minimised is still on screen for this.
    if (!event->spontaneous())
        m_model->stopTimer();
    QWidget::hideEvent(event);
}
