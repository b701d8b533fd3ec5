#include "UI/Main/Pages/PhoneBind/PhoneBindSheet.h"

#include "UI/Common/SymbolIcon.h"
#include "UI/Main/Pages/PhoneBind/PhoneBindModel.h"
#include "UI/Main/Pages/VoiceInput/VoiceInputStyle.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using VoiceInputStyle::setTextColour;

namespace {

const QColor talwenGreen = QColor::fromRgbF(0.133f, 0.773f, 0.369f);

QColor secondaryText(const QWidget *w)
{
    return w->palette().color(QPalette::PlaceholderText);
}

QLabel *makeLabel(const QString &text, const QFont &f, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(f);
    return label;
}

QLineEdit *makeField(const QString &prompt, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(prompt);
    QPalette p = field->palette();
    p.setColor(QPalette::PlaceholderText, QColor(128, 128, 128, 128)); // gray at half opacity
    field->setPalette(p);
    field->setMinimumHeight(24);
    return field;
}

} // namespace

PhoneBindSheet::PhoneBindSheet(AuthSession *authSession, std::function<void()> onDone,
                               std::shared_ptr<TimerSource> timers, QWidget *parent)
    : QWidget(parent), m_model(new PhoneBindModel(authSession, std::move(onDone), std::move(timers), this))
{
    build();
    connect(m_model, &PhoneBindModel::phoneChanged, this, [this] { syncField(m_phone, m_model->phone()); });
    connect(m_model, &PhoneBindModel::codeChanged, this, [this] { syncField(m_code, m_model->code()); });
    for (auto signal : {&PhoneBindModel::phoneChanged, &PhoneBindModel::codeChanged, &PhoneBindModel::sendingChanged,
                        &PhoneBindModel::bindingChanged, &PhoneBindModel::countdownChanged})
        connect(m_model, signal, this, &PhoneBindSheet::refreshButtons);
    connect(m_model, &PhoneBindModel::errorMessageChanged, this, &PhoneBindSheet::refreshError);
    connect(m_model, &PhoneBindModel::showConflictAlertChanged, this, &PhoneBindSheet::refreshAlert);
    refreshButtons();
    refreshError();
}

PhoneBindSheet::~PhoneBindSheet() = default;

void PhoneBindSheet::build()
{
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);
    const QColor secondary = secondaryText(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(14);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(makeLabel(L("绑定手机号"), VoiceInputStyle::font(18, QFont::DemiBold), this));
    titleRow->addStretch(1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setAutoRaise(true);
    m_close->setIcon(QIcon(SymbolIcon::pixmap(QStringLiteral("xmark.circle.fill"), 18, secondary, 2)));
    m_close->setIconSize(QSize(18, 18));
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QToolButton::clicked, m_model, &PhoneBindModel::close);
    titleRow->addWidget(m_close);
    column->addLayout(titleRow);

    QLabel *description = makeLabel(L("将手机号绑定到当前账户。下次也可以用手机号 + 短信验证码登录。"), VoiceInputStyle::font(12), this);
    description->setWordWrap(true);
    setTextColour(description, secondary);
    column->addWidget(description);

    auto *form = new QVBoxLayout;
    form->setSpacing(8);
    auto *phoneRow = new QHBoxLayout;
    phoneRow->setSpacing(6);
    QLabel *prefix = makeLabel(L("+86"), VoiceInputStyle::font(14), this);
    setTextColour(prefix, secondary);
    phoneRow->addWidget(prefix);
    m_phone = makeField(L("仅限中国大陆手机号"), this);
    m_phone->setObjectName(QStringLiteral("phone"));
    phoneRow->addWidget(m_phone, 1);
    form->addLayout(phoneRow);

    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(8);
    m_code = makeField(L("验证码"), this);
    m_code->setObjectName(QStringLiteral("code"));
    codeRow->addWidget(m_code, 1);
    m_send = new QPushButton(this);
    m_send->setObjectName(QStringLiteral("send"));
    m_send->setAutoDefault(false);
    codeRow->addWidget(m_send);
    form->addLayout(codeRow);

    m_confirm = new QPushButton(this);
    m_confirm->setObjectName(QStringLiteral("confirm"));
    m_confirm->setAutoDefault(false);
    m_confirm->setMinimumHeight(32);
    m_confirm->setFont(VoiceInputStyle::font(15, QFont::DemiBold));
    m_confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                            " border-radius: 6px; padding: 6px 16px; }"
                                            "QPushButton:disabled { background: %2; color: %3; }")
                                 .arg(talwenGreen.name(), VoiceInputStyle::withAlpha(talwenGreen, 0.4).name(QColor::HexArgb),
                                      QColor(255, 255, 255, 210).name(QColor::HexArgb)));
    form->addWidget(m_confirm);
    column->addLayout(form);

    m_error = makeLabel(QString(), VoiceInputStyle::font(11), this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignHCenter);
    setTextColour(m_error, QColor(0xE5, 0x39, 0x35));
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
    connect(m_send, &QPushButton::clicked, m_model, &PhoneBindModel::startSendCode);
    connect(m_confirm, &QPushButton::clicked, m_model, &PhoneBindModel::startBind);
}

void PhoneBindSheet::syncField(QLineEdit *field, const QString &kept)
{
    if (field->text() == kept)
        return;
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
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
}

void PhoneBindSheet::refreshAlert()
{
    if (!m_model->showConflictAlert()) {
        if (m_alert) {
            m_alert->hide();
            m_alert->deleteLater();
            m_alert = nullptr;
        }
        return;
    }
    if (m_alert)
        return;
    auto *alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("conflictAlert"));
    alert->setTextFormat(Qt::PlainText);
    alert->setIcon(QMessageBox::NoIcon);
    alert->setWindowTitle(L("手机号已经注册过 Talwen"));
    alert->setText(L("手机号已经注册过 Talwen"));
    alert->setInformativeText(L("该手机号已经注册过 Talwen，您无法 link 已经注册过的手机号。"));
    // The message box guesses rich text for each of its labels: make every one plain.
    for (QLabel *label : alert->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    QPushButton *ok = alert->addButton(L("知道了"), QMessageBox::RejectRole);
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    // Any way the alert goes away, it no longer shows.
    connect(alert, &QMessageBox::finished, m_model, [model = m_model] { model->setShowConflictAlert(false); });
    m_alert = alert;
    alert->open();
}

void PhoneBindSheet::hideEvent(QHideEvent *event)
{
    // Leaving the screen stops the countdown; a window minimised is still on screen for this.
    if (!event->spontaneous())
        m_model->stopTimer();
    QWidget::hideEvent(event);
}
