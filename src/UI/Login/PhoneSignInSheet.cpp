/*
 * Builds the phone sign-in form and binds it to a PhoneSignInModel that it creates: edits and
 * clicks are forwarded to the model, and each change signal from the model re-runs render, which
 * copies values, button labels and enabled states back onto the widgets. The model gets no parent,
 * so it is not destroyed with the widget; the destructor calls release instead, and the model
 * deletes itself once its requests have ended.
 */
#include "UI/Login/PhoneSignInSheet.h"

#include "UI/Common/KitButton.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Login/LoginStyle.h"
#include "UI/Login/PhoneSignInModel.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *label = Theme::label(text, font, color, parent);
    // Plain text with no interaction shows error text from outside literally: markup is not
    // interpreted and no link can be opened.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setOpenExternalLinks(false);
    return label;
}

QLineEdit *field(const QString &prompt, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(prompt);
    // The prompt is the field's only label: it is its name too.
    edit->setAccessibleName(prompt);
    QPalette palette = edit->palette();
    // Half opacity comes out as alpha 128, since 0.5 × 255 = 127.5 rounds up.
    palette.setColor(QPalette::PlaceholderText, QColor(0x8E, 0x8E, 0x93, qRound(0.5 * 255)));
    edit->setPalette(palette);
    edit->setFont(LoginStyle::font(13));
    edit->setMinimumHeight(24);
    return edit;
}

// Keeps a field showing the model's value: the model filters what was typed.
void follow(QLineEdit *edit, const QString &value)
{
    // Setting the text only when it differs keeps the cursor where the user left it, since setText
    // moves it. Because textEdited fires only on user edits, setting the text here does not loop
    // back into the model.
    if (edit->text() != value)
        edit->setText(value);
}

} // namespace

// The model is created without a parent so that it outlives the sheet while a request is still
// running; the sheet reaches it only through the QPointer.
PhoneSignInSheet::PhoneSignInSheet(AppState &appState, AuthSession &authSession, AuthManager &authManager,
                                   std::function<void()> onDone, std::shared_ptr<TimerSource> timers, QWidget *parent)
    : QWidget(parent)
    , m_model(new PhoneSignInModel(appState, authSession, authManager, std::move(onDone), std::move(timers)))
{
    setObjectName(QStringLiteral("PhoneSignInSheet"));
    setFixedWidth(sheetWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(14);

    // Header: title, space, close.
    auto *header = new QHBoxLayout;
    header->addWidget(plainLabel(L("使用手机号登录"), LoginStyle::font(18, QFont::DemiBold), LoginStyle::label(), this));
    header->addStretch(1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoRaise(true);
    close->setIcon(QIcon(SymbolIcon::pixmap(QStringLiteral("xmark.circle.fill"), 18, LoginStyle::secondaryLabel(), 2.0)));
    close->setIconSize(QSize(18, 18));
    close->setCursor(Qt::PointingHandCursor);
    close->setAccessibleName(L("关闭"));
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    header->addWidget(close);
    m_close = close;
    column->addLayout(header);

    // Inputs.
    auto *inputs = new QVBoxLayout;
    inputs->setSpacing(8);
    auto *phoneRow = new QHBoxLayout;
    phoneRow->setSpacing(6);
    phoneRow->addWidget(plainLabel(QStringLiteral("+86"), LoginStyle::font(14), LoginStyle::secondaryLabel(), this));
    m_phone = field(L("仅限中国大陆手机号"), this);
    m_phone->setObjectName(QStringLiteral("phoneField"));
    phoneRow->addWidget(m_phone, 1);
    inputs->addLayout(phoneRow);

    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(8);
    m_code = field(L("验证码"), this);
    m_code->setObjectName(QStringLiteral("codeField"));
    codeRow->addWidget(m_code, 1);
    // Bordered, regular size.
    auto *send = new KitButton(KitButton::Style::outlined, QString(), this);
    send->setObjectName(QStringLiteral("sendButton"));
    send->setFont(LoginStyle::font(13));
    send->setTint(Theme::System::blue());
    send->setPadding(QMargins(10, 4, 10, 4));
    send->setMinimumWidth(96);
    codeRow->addWidget(send);
    m_send = send;
    inputs->addLayout(codeRow);

    // Prominent, large, tinted with the brand green, as wide as the content.
    auto *login = new KitButton(KitButton::Style::filled, QString(), this);
    login->setObjectName(QStringLiteral("loginButton"));
    login->setFont(LoginStyle::font(14, QFont::DemiBold));
    login->setTint(LoginStyle::talwenGreen());
    login->setPadding(QMargins(14, 9, 14, 9));
    login->setFillsWidth(true);
    inputs->addWidget(login);
    m_login = login;
    column->addLayout(inputs);

    // The error line: outside text, shown as written.
    m_error = plainLabel(QString(), LoginStyle::font(11), LoginStyle::red(), this);
    m_error->setObjectName(QStringLiteral("errorLabel"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    column->addWidget(m_error);

    auto *hint = plainLabel(L("收到验证码后输入即可登录。仅支持中国大陆手机号；其他地区请用 Apple 或 Google。"),
                            LoginStyle::font(10), LoginStyle::secondaryLabel(), this);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);

    // Forwarding and then following is needed because input that filters to the current value
    // changes nothing in the model and emits nothing: with "138" stored, typing "138a" leaves the
    // model at "138", and only the follow call puts the field back. The code field works the same
    // way.
    connect(m_phone, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_model)
            return;
        m_model->setPhone(text);
        follow(m_phone, m_model->phone());
    });
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_model)
            return;
        m_model->setCode(text);
        follow(m_code, m_model->code());
    });
    // sendCode checks canSend and release again, so a click that arrives while a send is running
    // or the countdown is on does nothing.
    connect(m_send, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->sendCode();
    });
    connect(m_login, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->performLogin();
    });
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->close();
    });
    // The sheet is the context of each connection, so once it is destroyed, signals from requests
    // still running no longer reach render.
    for (auto signal : {&PhoneSignInModel::phoneChanged, &PhoneSignInModel::codeChanged,
                        &PhoneSignInModel::sendingChanged, &PhoneSignInModel::loggingInChanged,
                        &PhoneSignInModel::countdownChanged, &PhoneSignInModel::errorMessageChanged})
        connect(m_model, signal, this, &PhoneSignInSheet::render);
    // The first render fills in labels and enabled states before any signal arrives; both buttons
    // start disabled because the phone and code are empty.
    render();
}

PhoneSignInSheet::~PhoneSignInSheet()
{
    // After release the model has dropped onDone and its timer, so a request that ends later does
    // not call back into the owner of the closed sheet and nothing keeps counting.
    if (m_model)
        m_model->release();
}

void PhoneSignInSheet::render()
{
    if (!m_model)
        return;
    follow(m_phone, m_model->phone());
    follow(m_code, m_model->code());
    m_send->setText(m_model->sendButtonText());
    // The enabled states follow the model's rules on every change: sending waits for the countdown
    // and any running send to end, and login needs all 6 code characters and no login already in
    // progress.
    m_send->setEnabled(m_model->canSend());
    m_login->setText(m_model->loginButtonText());
    m_login->setEnabled(m_model->canLogin());
    const std::optional<QString> error = m_model->errorMessage();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}
