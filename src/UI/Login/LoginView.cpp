#include "UI/Login/LoginView.h"

#include "App/AppState.h"
#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "UI/Common/SheetHost.h"
#include "UI/Common/Theme.h"
#include "UI/Login/LoginModel.h"
#include "UI/Login/LoginStyle.h"
#include "UI/Login/PhoneSignInModel.h"
#include "UI/Login/PhoneSignInSheet.h"
#include "UI/Login/ProviderButton.h"
#include "Utilities/L10n.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {

// Plain text with no text interaction, so a failure's text or a localized string is shown exactly
// as written and cannot open a link.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *label = Theme::label(text, font, color, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setOpenExternalLinks(false);
    return label;
}

// A 1 px rule, painted through the palette's Window role that autoFillBackground fills. Its colour
// is the secondary label colour at a quarter of that colour's own alpha.
QWidget *line(QWidget *parent)
{
    auto *rule = new QWidget(parent);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    QColor color = LoginStyle::secondaryLabel();
    color.setAlphaF(color.alphaF() * 0.25f);
    palette.setColor(QPalette::Window, color);
    rule->setPalette(palette);
    return rule;
}

// A widget with side margins around `inner`.
QWidget *withSideMargins(QWidget *inner, int margin, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(margin, 0, margin, 0);
    layout->addWidget(inner);
    return box;
}

} // namespace

LoginView::LoginView(AppState &appState, AuthSession &authSession, AuthManager &authManager,
                     std::function<void()> onSignedIn, QWidget *parent)
    : QWidget(parent)
    , m_model(new LoginModel(appState, authSession, authManager, std::move(onSignedIn)))
{
    setObjectName(QStringLiteral("LoginView"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, LoginStyle::windowBackground());
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(28);
    // Stretches above the header and below the notice centre the content vertically, with the
    // terms kept near the bottom above the 24 px margin.
    column->addStretch(1);

    // Header.
    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    auto *emoji = plainLabel(L(QStringLiteral("\U0001F399\uFE0F")), LoginStyle::font(56), LoginStyle::label(), this);
    auto *name = plainLabel(L("Talwen"), LoginStyle::font(32, QFont::Bold), LoginStyle::label(), this);
    auto *slogan = plainLabel(L("让沟通更有效率"), LoginStyle::font(15), LoginStyle::secondaryLabel(), this);
    for (QLabel *label : {emoji, name, slogan}) {
        label->setAlignment(Qt::AlignCenter);
        header->addWidget(label);
    }
    column->addLayout(header);

    // The buttons, 360 wide.
    auto *block = new QWidget(this);
    // The block keeps buttonColumnWidth however wide the page is, and AlignHCenter below centres
    // it.
    block->setFixedWidth(buttonColumnWidth);
    auto *buttons = new QVBoxLayout(block);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);

    ProviderButton::Look apple;
    apple.background = Qt::black;
    apple.textColor = Qt::white;
    apple.symbol = QStringLiteral("applelogo");
    apple.iconColor = Qt::white;
    apple.iconPixelSize = 16;
    apple.iconWeight = QFont::Medium;
    // The Apple and Google buttons start with empty text; render fills it from the in-flight
    // state.
    m_apple = new ProviderButton(apple, QString(), block);
    m_apple->setObjectName(QStringLiteral("appleButton"));

    ProviderButton::Look google;
    google.background = LoginStyle::controlBackground();
    google.textColor = LoginStyle::label();
    // A grey at 30% alpha: 0.3 × 255 = 76.5, which qRound makes 77.
    google.border = QColor(0x8E, 0x8E, 0x93, qRound(0.3 * 255));
    google.letter = QStringLiteral("G");
    google.iconColor = LoginStyle::googleBlue();
    google.iconPixelSize = 16;
    google.iconWeight = QFont::Bold;
    m_google = new ProviderButton(google, QString(), block);
    m_google->setObjectName(QStringLiteral("googleButton"));

    auto *divider = new QWidget(block);
    auto *dividerRow = new QHBoxLayout(divider);
    dividerRow->setContentsMargins(0, 4, 0, 4);
    // Both rules have stretch 1, so they share equally the space left on either side of the
    // caption.
    dividerRow->addWidget(line(divider), 1);
    auto *caption = plainLabel(L("中国大陆用户"), LoginStyle::font(11), LoginStyle::secondaryLabel(), divider);
    caption->setContentsMargins(12, 0, 12, 0);
    dividerRow->addWidget(caption);
    dividerRow->addWidget(line(divider), 1);

    ProviderButton::Look weChat;
    weChat.background = LoginStyle::weChatGreen();
    weChat.textColor = Qt::white;
    weChat.opacity = 0.8;
    weChat.symbol = QStringLiteral("message.fill");
    weChat.iconColor = Qt::white;
    m_weChat = new ProviderButton(weChat, L("Continue with WeChat (即将上线)"), block);
    m_weChat->setObjectName(QStringLiteral("weChatButton"));

    ProviderButton::Look phone;
    phone.background = LoginStyle::phoneGray();
    phone.textColor = Qt::white;
    phone.symbol = QStringLiteral("phone.fill");
    phone.iconColor = Qt::white;
    m_phone = new ProviderButton(phone, L("使用手机号登录"), block);
    m_phone->setObjectName(QStringLiteral("phoneButton"));

    buttons->addWidget(m_apple);
    buttons->addWidget(m_google);
    buttons->addWidget(divider);
    buttons->addWidget(m_weChat);
    buttons->addWidget(m_phone);
    column->addWidget(block, 0, Qt::AlignHCenter);

    // The failure line: the failure's own text, shown as written.
    m_error = plainLabel(QString(), LoginStyle::font(12), LoginStyle::red(), this);
    m_error->setObjectName(QStringLiteral("errorLabel"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setOpenExternalLinks(false);
    column->addWidget(withSideMargins(m_error, 24, this));
    // The margin box is hidden rather than the label, so an absent error takes neither space nor
    // layout spacing; render shows and hides the same parent.
    m_error->parentWidget()->setVisible(false);

    auto *notice = plainLabel(L("是老 Mac 用户用微信支付的？微信登录将在中国大陆版上线时启用，\n在那之前请用 Apple、Google 或手机号登录绑定您的账号。"),
                              LoginStyle::font(11), LoginStyle::secondaryLabel(), this);
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    column->addWidget(withSideMargins(notice, 32, this));

    column->addStretch(1);
    auto *terms = plainLabel(L("login.tos"), LoginStyle::font(11), LoginStyle::secondaryLabel(), this);
    terms->setAlignment(Qt::AlignCenter);
    terms->setWordWrap(true);
    column->addWidget(terms);

    // Each click handler first checks m_model, so a click when there is no model does nothing.
    connect(m_apple, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->signInWithApple();
    });
    connect(m_google, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->signInWithGoogle();
    });
    connect(m_weChat, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->chooseWeChat();
    });
    connect(m_phone, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->openPhoneSheet();
    });
    // render rebuilds the buttons and the error line from the current state. The alert and the
    // sheet each have their own sync, which opens or closes only when the state changes.
    connect(m_model, &LoginModel::inFlightChanged, this, &LoginView::render);
    connect(m_model, &LoginModel::errorMessageChanged, this, &LoginView::render);
    connect(m_model, &LoginModel::comingSoonProviderChanged, this, &LoginView::syncAlert);
    connect(m_model, &LoginModel::showingPhoneSheetChanged, this, &LoginView::syncPhoneSheet);
    // This first render gives the Apple and Google buttons the text they lacked at construction.
    render();
}

LoginView::~LoginView()
{
    // A sheet in the window's sheet layer outlives the page otherwise.
    if (m_sheetHost && m_sheet)
        m_sheetHost->close(m_sheet);
    if (m_sheetFrame)
        delete m_sheetFrame.data();
    if (m_alert) {
        if (m_sheetHost && m_sheetHost->isPresenting(m_alert))
            m_sheetHost->close(m_alert);
        else
            delete m_alert.data();
    }
    if (m_model)
        m_model->release();
}

void LoginView::render()
{
    if (!m_model)
        return;
    const LoginModel::AuthInFlight inFlight = m_model->inFlight();
    m_apple->setText(LoginModel::appleButtonText(inFlight));
    // The accessible name is refreshed along with the text, which switches to the signing-in
    // wording during an attempt.
    m_apple->setAccessibleName(m_apple->text());
    m_google->setText(LoginModel::googleButtonText(inFlight));
    m_google->setAccessibleName(m_google->text());
    // During either attempt both buttons are disabled, in line with start refusing a second
    // attempt.
    const bool enabled = LoginModel::providerButtonsEnabled(inFlight);
    m_apple->setEnabled(enabled);
    m_google->setEnabled(enabled);
    m_apple->update();
    m_google->update();

    const std::optional<QString> error = m_model->errorMessage();
    m_error->setText(error.value_or(QString()));
    // With a message present, the box shows that message; with nullopt, the box is hidden and the
    // label is left empty.
    m_error->parentWidget()->setVisible(error.has_value());
}

void LoginView::syncAlert()
{
    if (!m_model)
        return;
    const std::optional<LoginModel::ComingSoon> provider = m_model->comingSoonProvider();
    // An alert opens only when a provider is set and no alert is up. An alert closes only when the
    // provider is unset and an alert is still up. Neither other case needs any action.
    if (provider && !m_alert) {
        // Dismissing the alert, however it happens, clears the provider.
        QPointer<LoginModel> model = m_model;
        const auto dismissed = [model] {
            if (model)
                model->dismissComingSoon();
        };
        // With a SheetHost, the alert is shown in the window's sheet layer. The host is kept in
        // m_sheetHost so that the destructor can close the alert there.
        if (SheetHost *host = SheetHost::of(this)) {
            m_sheetHost = host;
            m_alert = host->alert(LoginModel::comingSoonTitle(), LoginModel::comingSoonMessage(*provider),
                                  {{QStringLiteral("OK"), SheetHost::AlertButton::Role::cancel, dismissed}});
            m_alert->setObjectName(QStringLiteral("comingSoonAlert"));
            return;
        }
        // A page standing alone: a message box in the application's style, without the
        // desktop's information icon.
        auto *alert = new QMessageBox(QMessageBox::NoIcon, LoginModel::comingSoonTitle(),
                                      LoginModel::comingSoonMessage(*provider), QMessageBox::NoButton, this);
        alert->setObjectName(QStringLiteral("comingSoonAlert"));
        alert->setTextFormat(Qt::PlainText);
        alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        alert->setWindowModality(Qt::WindowModal);
        // finished fires however the dialog ends, Escape included, so the provider is cleared in
        // every case and the box then deletes itself.
        connect(alert, &QDialog::finished, this, dismissed);
        connect(alert, &QDialog::finished, alert, &QObject::deleteLater);
        m_alert = alert;
        alert->open();
    } else if (!provider && m_alert) {
        // This branch runs once the model has cleared the provider, for instance through the OK
        // button's callback. The alert is closed by the host that presents it, or else hidden and
        // deleted.
        QPointer<QWidget> alert = m_alert;
        m_alert = nullptr;
        if (SheetHost *host = SheetHost::of(alert); host && host->isPresenting(alert)) {
            host->close(alert);
            return;
        }
        alert->hide();
        alert->deleteLater();
    }
}

void LoginView::syncPhoneSheet()
{
    if (!m_model)
        return;
    // Like syncAlert, this acts only on a change, using m_sheet to tell whether a sheet is open.
    if (m_model->showingPhoneSheet() && !m_sheet)
        presentPhoneSheet();
    else if (!m_model->showingPhoneSheet() && m_sheet)
        dismissPhoneSheet();
}

void LoginView::presentPhoneSheet()
{
    const LoginModel &model = *m_model;
    const SignInAccounts &accounts = model.accounts();
    // Without all three account objects the sheet cannot be built: nothing opens, and
    // showingPhoneSheet stays true.
    if (!accounts.appState || !accounts.authSession || !accounts.authManager)
        return;
    QPointer<LoginModel> loginModel = m_model;
    auto *sheet = new PhoneSignInSheet(*accounts.appState, *accounts.authSession, *accounts.authManager, [loginModel] {
        if (loginModel)
            loginModel->phoneSheetDone();
    });
    // A phone sign-in reaches the host callback through the model, as Apple and Google do; Qt
    // drops the connection when either object is destroyed.
    connect(sheet->model(), &PhoneSignInModel::signedIn, m_model, &LoginModel::phoneSignedIn);
    m_sheet = sheet;

    // Escape on the sheet ends it as its close button does.
    const auto dismiss = [loginModel] {
        if (loginModel)
            loginModel->phoneSheetDone();
    };
    if (SheetHost *host = SheetHost::of(this)) {
        m_sheetHost = host;
        // When the host ends the sheet, dismiss only tells the model; the model's change then
        // brings about dismissPhoneSheet through syncPhoneSheet.
        host->present(sheet, QSize(PhoneSignInSheet::sheetWidth, 0), dismiss);
        return;
    }
    // Outside a window with a sheet layer (a bare page): a window-modal dialog of its own.
    auto *frame = new QDialog(this);
    frame->setObjectName(QStringLiteral("phoneSheetFrame"));
    frame->setWindowModality(Qt::WindowModal);
    frame->setWindowTitle(L("使用手机号登录"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheet);
    // rejected covers Escape and the window's close button; it clears the model's flag, which in
    // turn closes the frame through dismissPhoneSheet.
    connect(frame, &QDialog::rejected, this, dismiss);
    m_sheetFrame = frame;
    // open shows the dialog window-modal without a nested event loop, so this method returns at
    // once.
    frame->open();
}

void LoginView::dismissPhoneSheet()
{
    // The members are cleared before anything is closed, so the view holds no sheet even if
    // closing it leads back into this code.
    QPointer<PhoneSignInSheet> sheet = m_sheet;
    QWidget *frame = m_sheetFrame;
    m_sheet = nullptr;
    m_sheetFrame = nullptr;
    if (m_sheetHost && sheet)
        m_sheetHost->close(sheet); // deleted later with its card
    m_sheetHost = nullptr;
    // The fallback dialog is hidden now and deleted later. The sheet, which the layout made its
    // child, goes with it.
    if (frame) {
        frame->hide();
        frame->deleteLater();
    }
}
