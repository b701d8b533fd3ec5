// The sign-in page with its coming-soon alert, and the phone sign-in sheet.
#include "snapshots/SnapshotKit.h"

#include "Auth/AuthManager.h"
#include "Auth/AuthSession.h"
#include "Platform/SecureStore.h"
#include "UI/Login/LoginModel.h"
#include "UI/Login/LoginView.h"
#include "UI/Login/PhoneSignInModel.h"
#include "UI/Login/PhoneSignInSheet.h"

#include <QCoreApplication>
#include <QMap>
#include <QMessageBox>

using namespace Snapshots;

namespace {

// The pictures never touch the desktop's keychain.
struct Accounts {
    ScratchSecureStore store;
    Scene scene;
    std::unique_ptr<AuthSession> session = std::make_unique<AuthSession>();
    std::unique_ptr<AuthManager> manager;
};

const QSize pageSize(760, 640);

void renderLogin(Context &context)
{
    Writer &out = context.out;
    Accounts accounts;
    accounts.scene = makeScene(context.scratch, QStringLiteral("login"));
    accounts.manager = std::make_unique<AuthManager>(*accounts.scene.defaults);
    AppState &state = *accounts.scene.state;

    const auto page = [&](const QString &name, const std::function<void(LoginModel &)> &prepare) {
        LoginView view(state, *accounts.session, *accounts.manager);
        if (prepare)
            prepare(*view.model());
        out.write(name, renderAt(&view, pageSize));
        // A previewed attempt is not running: the released model may go.
        view.model()->showStateForPreview(LoginModel::AuthInFlight::none, std::nullopt);
    };
    page(QStringLiteral("login-idle"), {});
    page(QStringLiteral("login-apple-in-flight"), [](LoginModel &model) {
        model.showStateForPreview(LoginModel::AuthInFlight::apple, std::nullopt);
    });
    page(QStringLiteral("login-long-error"), [](LoginModel &model) {
        model.showStateForPreview(
            LoginModel::AuthInFlight::none,
            QStringLiteral("Sign-in failed: the identity provider did not accept this account because its "
                           "verification expired while the browser waited; please start again and finish "
                           "within two minutes. <b>Tags</b> stay as written."));
    });

    {
        LoginView view(state, *accounts.session, *accounts.manager);
        view.resize(pageSize);
        view.model()->chooseWeChat();
        if (QMessageBox *alert = view.comingSoonAlert()) {
            alert->adjustSize();
            out.write(QStringLiteral("login-wechat-alert"),
                      render(alert, desktopColour(), 0, QWidget::DrawWindowBackground | QWidget::DrawChildren));
            alert->hide();
        }
    }

    const auto sheet = [&](const QString &name, const std::function<void(PhoneSignInModel &)> &prepare) {
        PhoneSignInSheet sheet(state, *accounts.session, *accounts.manager, [] {});
        if (prepare)
            prepare(*sheet.model());
        sheet.adjustSize();
        out.write(name, render(&sheet, Qt::white, 0, QWidget::DrawWindowBackground | QWidget::DrawChildren));
        sheet.model()->showStateForPreview(0, false, std::nullopt);
    };
    sheet(QStringLiteral("phone-sheet-empty"), {});
    sheet(QStringLiteral("phone-sheet-valid-number"),
          [](PhoneSignInModel &model) { model.setPhone(QStringLiteral("18600001111")); });
    sheet(QStringLiteral("phone-sheet-counting-42s"), [](PhoneSignInModel &model) {
        model.setPhone(QStringLiteral("18600001111"));
        model.showStateForPreview(42, false, std::nullopt);
    });
    sheet(QStringLiteral("phone-sheet-error"), [](PhoneSignInModel &model) {
        model.setPhone(QStringLiteral("18600001111"));
        model.setCode(QStringLiteral("493817"));
        model.showStateForPreview(0, false, QStringLiteral("验证码已过期，请重新发送"));
    });
    sheet(QStringLiteral("phone-sheet-logging-in"), [](PhoneSignInModel &model) {
        model.setPhone(QStringLiteral("18600001111"));
        model.setCode(QStringLiteral("493817"));
        model.showStateForPreview(37, true, std::nullopt);
    });
    // The models of the pages above go when the event loop next runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TALWEN_SNAPSHOT_GROUP("login", renderLogin);
